// The MIDI deck worked from its panel and menu: play, pause, stop, close, auto repeat, the held
// steps that switch the display to information mode, and list play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "decks/midi_deck.h"
#include "platform/audio/engine.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"
#include "support/midi_writer.h"

namespace {

class MidiDeck : public ::testing::Test {
 protected:
  void SetUp() override {
    mci::close_all();
    output = audio::use_manual_device(44100, 2);
    h.set_setting("Devices", "SoundFont", "/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_TRUE(h.start());
    h.pump();
  }
  void TearDown() override { mci::close_all(); }

  // A file of `seconds` seconds (120 beats a minute, 480 ticks a beat) with one note a beat.
  std::string make_midi(const std::string& name, int seconds) {
    TrackWriter t;
    for (int beat = 0; beat < seconds * 2; ++beat) t.note(beat * 480, beat * 480 + 400, 60 + beat % 12);
    const auto bytes = midi_file(0, 480, {t});
    const std::string p = (h.settings_folder() / name).string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  void open(const std::string& path) {
    h.backend().file_answers.push_back(path);
    command(cmd::midi_open);
  }
  void command(int id) {
    SendMessageA(h.window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    h.pump();
  }
  long position() {
    char reply[64] = "";
    if (mciSendStringA("status mymidi position", reply, sizeof reply, nullptr) != 0) return -1;
    return std::strtol(reply, nullptr, 10);
  }
  int midi_top() const { return console().ui.tops.midi; }
  decks::MidiDeck& midi() const { return console().decks.midi; }
  // Holds a MIDI panel button (relative to the panel top) for `ms`.
  void hold(int x, int y, std::uint32_t ms) {
    h.press(x, midi_top() + y);
    h.advance(ms);
    h.release(x, midi_top() + y);
  }

  // Lets time pass until the deck holds `name` (at most 10 s); false when it never does.
  bool plays_next(const char* name) {
    for (int i = 0; i < 40; ++i) {
      h.advance(250);
      if (std::string(midi().path.data() + midi().name_offset) == name) return true;
    }
    return false;
  }

  Headless h;
  std::shared_ptr<audio::ManualDevice> output;
};

TEST_F(MidiDeck, PlayPauseStop) {
  open(make_midi("tune.mid", 4));
  ASSERT_TRUE(midi().has_file());
  command(cmd::midi_pause);  // pause on a stopped deck starts it
  EXPECT_EQ(midi().state, decks::playing);
  h.advance(1000);
  command(cmd::midi_pause);
  EXPECT_EQ(midi().state, decks::paused);
  const long paused_at = position();
  EXPECT_NEAR(paused_at, 1000, 300);
  h.advance(500);
  EXPECT_EQ(position(), paused_at);
  command(cmd::midi_play);  // resumes
  EXPECT_EQ(midi().state, decks::playing);
  command(cmd::midi_play);  // again while playing: still playing
  EXPECT_EQ(midi().state, decks::playing);
  h.advance(500);
  EXPECT_GT(position(), paused_at);
  command(cmd::midi_stop);
  EXPECT_EQ(midi().state, decks::stopped);
  EXPECT_EQ(position(), 0);
  command(cmd::midi_close);
  EXPECT_FALSE(midi().has_file());
  EXPECT_EQ(midi().device_id, 0u);
  EXPECT_TRUE(h.shows_bitmap(236, 38, midi_top() + 5));  // the background, no text
}

TEST_F(MidiDeck, AutoRepeatStartsTheFileAgainAndTheMenuShowsIt) {
  open(make_midi("short.mid", 1));
  h.backend().menu_answers.push_back(cmd::midi_auto_repeat);
  command(cmd::midi_menu);
  EXPECT_EQ(midi().auto_repeat, 1);
  h.backend().menu_answers.push_back(0);
  command(cmd::midi_menu);
  ASSERT_FALSE(h.backend().menus_shown.empty());
  command(cmd::midi_play);
  h.advance(6000);  // the file and the synthesizer's tail, and more
  EXPECT_EQ(midi().state, decks::playing);
}

TEST_F(MidiDeck, HeldStepsMoveAHundredthAndShowTheNumbers) {
  open(make_midi("long.mid", 20));
  ASSERT_EQ(midi().show_information, 0);
  // Fast forward (473, 30; 26 x 17) held for four ticks.
  hold(473 + 13, 30 + 8, 1000);
  EXPECT_EQ(midi().show_information, 1);
  EXPECT_TRUE(h.shows_bitmap(235, 38, midi_top() + 5, 7, 43));  // the information background
  const long forward = position();
  EXPECT_NEAR(forward, 4 * (midi().length / 100), midi().length / 100);
  hold(444 + 14, 30 + 8, 500);  // rewind, two ticks
  EXPECT_NEAR(position(), forward - 2 * (midi().length / 100), midi().length / 100);
  EXPECT_EQ(midi().state, decks::stopped);
}

TEST_F(MidiDeck, StepTargetsStayInsideTheFile) {
  struct Case {
    long position, length;
    bool forward;
    long target;
  };
  const Case cases[] = {{0, 20000, true, 200},   {19900, 20000, true, 20000}, {100, 20000, false, 0},
                        {5000, 20000, false, 4800}, {50, 99, true, 50}};
  for (const Case& c : cases) EXPECT_EQ(decks::midi_step_target(c.position, c.length, c.forward), c.target);
}

TEST_F(MidiDeck, ListPlayGoesThroughTheItemsAndStopStartsItAgain) {
  const std::string items[] = {make_midi("one.mid", 1), make_midi("two.mid", 1), make_midi("three.mid", 1)};
  const std::string list = (h.settings_folder() / "midilist.ini").string();
  WritePrivateProfileStringA("Templist", "TotalListItems", "3", list.c_str());
  for (int i = 0; i < 3; ++i)
    WritePrivateProfileStringA("Templist", std::to_string(i).c_str(), items[i].c_str(), list.c_str());
  console().decks.list_play_midi = 1;
  command(cmd::midi_play);
  EXPECT_STREQ(midi().path.data() + midi().name_offset, "one.mid");
  EXPECT_EQ(midi().state, decks::playing);
  ASSERT_TRUE(plays_next("two.mid"));
  h.advance(500);
  // Play while an item plays restarts that item.
  command(cmd::midi_play);
  EXPECT_STREQ(midi().path.data() + midi().name_offset, "two.mid");
  EXPECT_LT(position(), 100);
  ASSERT_TRUE(plays_next("three.mid"));
  h.advance(8000);  // past the last item, no repeat: the run ends
  EXPECT_EQ(midi().state, decks::stopped);
  EXPECT_EQ(midi().list_advance, 0);
  command(cmd::midi_stop);
  EXPECT_EQ(midi().list_position, 0);
  command(cmd::midi_play);
  EXPECT_STREQ(midi().path.data() + midi().name_offset, "one.mid");
}

}  // namespace
