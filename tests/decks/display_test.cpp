// The deck displays: the format line, the progress bar's split, the reels and the information
// text, and the bar while deck 2 records.
#include "decks/deck_fixture.h"
#include "decks/decks.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

struct FormatCase {
  int channels, rate, bits;
  const char* line;
};

TEST(FormatLine, ShowsChannelsRateAndBits) {
  const FormatCase cases[] = {
      {2, 44100, 16, "Stereo 44.100KHz 16-bits"},
      {1, 8000, 8, "Mono  8.000KHz 8-bits"},
      {6, 96000, 24, "Mono 96.000KHz 24-bits"},  // only two channels are "Stereo"
      {1, 192000, 32, "Mono 192.000KHz 32-bits"},
  };
  for (const FormatCase& c : cases) {
    decks::WaveDeck deck{1, {}, "tape1", 0, {}, {}};
    deck.channels = c.channels;
    deck.samples_per_second = c.rate;
    deck.bits_per_sample = c.bits;
    char line[64];
    decks::format_line(deck, line, sizeof line);
    EXPECT_EQ(std::string(line), c.line);
  }
}

struct TimeCase {
  long long ms;
  const char* wave_length;
  const char* wave_position;
  const char* midi;
};

// Times are worked out in 64 bits; what the digits cannot hold shows as the most they hold,
// and nothing below 0 shows.
TEST(TimeText, ShowsTimesHeldToTheirDigits) {
  const TimeCase cases[] = {
      {0, "00:00.000", "00:00", "00:00:00"},
      {83456, "01:23.456", "01:23", "00:01:23"},
      {3725000, "62:05.000", "62:05", "01:02:05"},
      {7200000, "120:00.000", "120:00", "02:00:00"},
      {2147483647LL, "999:59.999", "999:59", "99:59:59"},
      {2147483648LL, "999:59.999", "999:59", "99:59:59"},
      {4294967295LL, "999:59.999", "999:59", "99:59:59"},
      {1LL << 40, "999:59.999", "999:59", "99:59:59"},
      {-1, "00:00.000", "00:00", "00:00:00"},
      {-2147483648LL, "00:00.000", "00:00", "00:00:00"},
  };
  for (const TimeCase& c : cases) {
    char text[32];
    decks::wave_length_text(c.ms, text, sizeof text);
    EXPECT_STREQ(text, c.wave_length) << c.ms;
    decks::wave_position_text(c.ms, text, sizeof text);
    EXPECT_STREQ(text, c.wave_position) << c.ms;
    decks::midi_time_text(c.ms, text, sizeof text);
    EXPECT_STREQ(text, c.midi) << c.ms;
  }
}

struct SplitCase {
  long position, length;
  bool recording;
  int split;
};

TEST(ProgressBar, SplitsAtThePlayedShareEvenPastTenHours) {
  const decks::Rect bar{54, 95, 113, 3};
  const SplitCase cases[] = {
      {0, 60000, false, 54},
      {30000, 60000, false, 54 + 56},
      {60000, 60000, false, 54 + 113},
      {5000, 0, false, 54},                          // no length: nothing played
      {30000, 60000, true, 54},                      // recording: all red
      {12 * 3600000L, 13 * 3600000L, false, 54 + 104},  // 113 x 43,200,000 passes 32 bits
      {70000, 60000, false, 54 + 113},               // never past its end
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(decks::bar_split(bar, c.position, c.length, c.recording), c.split)
        << c.position << " of " << c.length;
}

int count_colour(const Headless& h, int left, int top, int right, int bottom, QRgb colour) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (h.pixel(x, y) == colour) ++n;
  return n;
}

constexpr QRgb yellow = 0xFFFFFF00u;
constexpr QRgb cyan = 0xFF00FFFFu;
constexpr QRgb red = 0xFFFF0000u;
constexpr QRgb black = 0xFF000000u;

TEST_F(Decks, TheReelsTurnWhilePlayingAndAClickShowsTheInformation) {
  open_through_menu(1, make_sound("tone.wav", 83456, 8000));  // whole milliseconds of frames
  const auto& deck1 = decks().deck1;
  EXPECT_EQ(deck1.length_minutes, 1);
  EXPECT_EQ(deck1.length_seconds, 23);
  EXPECT_EQ(deck1.length_milliseconds, 456);
  const int top = wave_top() + deck1.display.y;
  // Picture mode: the whole reel right of the middle shows the current frame, one a tick.
  auto frame_shown = [&] {
    for (int id = 247; id <= 250; ++id)
      if (h.shows_bitmap(id, deck1.display.x + 52, top)) return id;
    return 0;
  };
  const int before = frame_shown();
  ASSERT_NE(before, 0);
  click_button(cmd::wave_play);
  h.advance(250);
  const int after = frame_shown();
  EXPECT_NE(after, 0);
  EXPECT_NE(after, before);

  // A click on the display window shows the name, format and length in yellow, the position
  // in cyan and the played part of the bar.
  h.click(deck1.display.x + 60, top + 20);
  EXPECT_EQ(deck1.show_information, 1);
  const int left = deck1.display.x, right = left + deck1.display.width;
  h.advance(1000);
  EXPECT_GT(count_colour(h, left, top, right, top + 14, yellow), 20);       // name
  EXPECT_GT(count_colour(h, left, top + 14, right, top + 28, yellow), 40);  // format line
  EXPECT_GT(count_colour(h, left, top + 28, left + 63, top + 42, yellow), 20);  // length
  EXPECT_GT(count_colour(h, left + 63, top + 28, right, top + 42, cyan), 10);   // position
  EXPECT_EQ(count_colour(h, left, top, right, top + 42, red), 0);
  const int bar_y = wave_top() + deck1.bar.y;
  const int split = decks::bar_split(deck1.bar, position("tape1"), deck1.length, false);
  EXPECT_GT(split, deck1.bar.x);
  EXPECT_EQ(h.pixel(deck1.bar.x, bar_y), cyan);
  EXPECT_EQ(h.pixel(split - 1, bar_y), cyan);
  EXPECT_EQ(h.pixel(split + 1, bar_y), black);
  EXPECT_EQ(h.pixel(deck1.bar.x + deck1.bar.width - 1, bar_y), black);

  // The menu's check mark follows the flag; a second click brings the reels back.
  h.backend().menu_answers.push_back(0);
  h.click(150, wave_top() + 41);
  ASSERT_FALSE(h.backend().menus_shown.empty());
  for (const auto& item : h.backend().menus_shown.back().items) {
    if (item.id == cmd::deck1_show_information) {
      EXPECT_TRUE(item.checked);
    }
  }
  h.click(deck1.display.x + 60, top + 20);
  EXPECT_EQ(deck1.show_information, 0);
  EXPECT_EQ(count_colour(h, left, top, right, top + 42, yellow), 0);
}

TEST_F(Decks, AnEmptyDeckStaysBlackInEitherMode) {
  const auto& deck2 = decks().deck2;
  const int top = wave_top() + deck2.display.y;
  SendMessageA(h.window(), WM_COMMAND, cmd::deck2_show_information, 0);
  EXPECT_EQ(deck2.show_information, 1);
  const int left = deck2.display.x, right = left + deck2.display.width;
  EXPECT_EQ(count_colour(h, left, top, right, top + deck2.display.height, black),
            deck2.display.width * deck2.display.height);
}

TEST_F(Decks, WhileDeck2RecordsItsBarIsRed) {
  open_through_menu(2, make_sound("two.wav", 5000));
  auto& deck2 = decks().deck2;
  deck2.state = decks::recording;  // as the recorder leaves it
  decks::update_wave_position(deck2);
  const int bar_y = wave_top() + deck2.bar.y;
  EXPECT_EQ(count_colour(h, deck2.bar.x, bar_y, deck2.bar.x + deck2.bar.width, bar_y + deck2.bar.height, red),
            deck2.bar.width * deck2.bar.height);
  deck2.state = decks::stopped;
}

TEST_F(Decks, AHiddenWavePanelShowsNothingButItsDeckPlaysOnAndRepeats) {
  open_through_menu(1, make_sound("short.wav", 800));
  SendMessageA(h.window(), WM_COMMAND, cmd::deck1_auto_repeat, 0);
  click_button(cmd::wave_play);
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_panel, 0);  // hiding the panel stops the target
  h.pump();
  ASSERT_EQ(console().shell.panels.wave, 0);
  const QImage face = h.framebuffer().copy();
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_play, 0);  // F11 still plays
  h.advance(2000);
  EXPECT_EQ(decks().deck1.state, decks::playing);
  EXPECT_EQ(h.framebuffer(), face);
}

}  // namespace
