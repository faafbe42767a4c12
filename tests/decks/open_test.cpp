// Opening sound files into the decks: the menu and the open dialog, the last folder used, a
// cancelled dialog, a file that cannot be opened, deep paths, and every format the decks read.
#include <filesystem>

#include "decks/deck_fixture.h"
#include "decks/decks.h"
#include "platform/headless/headless_backend.h"
#include "playlists/open_media.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

TEST_F(Decks, OpenLoadsTheFileStoppedRemembersItsFolderAndMakesTheDeckCurrent) {
  const std::string first = make_sound("first.wav", 1500);
  open_through_menu(2, first);
  const auto& deck2 = decks().deck2;
  EXPECT_EQ(std::string(deck2.path.data()), first);
  EXPECT_EQ(std::string(deck2.path.data() + deck2.name_offset), "first.wav");
  EXPECT_NE(deck2.device_id, 0u);
  EXPECT_EQ(deck2.device_id, mciGetDeviceIDA("tape2"));
  EXPECT_EQ(deck2.state, decks::stopped);
  EXPECT_EQ(deck2.length, 1500);
  EXPECT_EQ(decks().current_wave_deck, 2);
  EXPECT_EQ(h.setting("Directory", "LastDir"), media(""));

  // The next dialog starts there; a file in its place replaces the old one, and the list play
  // of that deck ends.
  decks().list_play_deck2 = 1;
  const std::string second = make_sound("second.wav", 700, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  open_through_menu(2, second);
  ASSERT_EQ(h.backend().file_requests.size(), 2u);
  EXPECT_EQ(h.backend().file_requests[0].folder.empty(), false);  // the dialog's own default
  EXPECT_EQ(h.backend().file_requests[1].folder + "/", media(""));
  EXPECT_EQ(deck2.length, 700);
  EXPECT_EQ(deck2.channels, 1);
  EXPECT_EQ(deck2.bits_per_sample, 8);
  EXPECT_EQ(decks().list_play_deck2, 0);
  EXPECT_EQ(decks().deck1.device_id, 0u);  // the other deck is not touched
}

TEST_F(Decks, TheDialogOffersWaveFilesFirstThenEverySoundFormat) {
  open_through_menu(1, "");
  ASSERT_EQ(h.backend().file_requests.size(), 1u);
  const auto& filters = h.backend().file_requests[0].filters;
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, "Wave Files(*.wav)");
  EXPECT_EQ(filters[0].patterns, "*.wav");
  for (const char* type : {"*.flac", "*.ogg", "*.opus", "*.mp3", "*.aiff", "*.au"})
    EXPECT_NE(filters[1].patterns.find(type), std::string::npos) << type;
}

TEST_F(Decks, ACancelledDialogChangesNothing) {
  const std::string kept = make_sound("kept.wav", 500);
  open_through_menu(1, kept);
  h.set_setting("Directory", "LastDir", "/somewhere/else/");
  open_through_menu(1, "");
  EXPECT_EQ(std::string(decks().deck1.path.data()), kept);
  EXPECT_NE(decks().deck1.device_id, 0u);
  EXPECT_EQ(h.setting("Directory", "LastDir"), "/somewhere/else/");
  EXPECT_TRUE(h.backend().message_boxes.empty());
}

TEST_F(Decks, AFileThatCannotBeOpenedShowsOneErrorBoxAndLeavesTheDeckEmpty) {
  const std::string good = make_sound("good.wav", 500);
  open_through_menu(1, good);
  const std::string bad = media("not sound.wav");
  std::FILE* f = std::fopen(bad.c_str(), "w");
  std::fputs("this is not a sound file", f);
  std::fclose(f);
  open_through_menu(1, bad);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].caption, "MCI Error");
  EXPECT_FALSE(h.backend().message_boxes[0].text.empty());
  EXPECT_EQ(h.backend().message_boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
  const auto& deck1 = decks().deck1;
  EXPECT_FALSE(deck1.has_file());
  EXPECT_EQ(deck1.device_id, 0u);
  EXPECT_EQ(mciGetDeviceIDA("tape1"), 0u);  // neither the old file nor the new one is open
  // The display window and the bar are black.
  for (int x = deck1.display.x; x < deck1.display.x + deck1.display.width; x += 5)
    EXPECT_EQ(h.pixel(x, wave_top() + deck1.display.y + 20), 0xFF000000u) << x;
  EXPECT_EQ(h.pixel(deck1.bar.x + 1, wave_top() + deck1.bar.y + 1), 0xFF000000u);
  // Play does nothing on the empty deck.
  click_button(cmd::wave_play);
  EXPECT_EQ(deck1.state, decks::stopped);
}

TEST_F(Decks, APathFarBeyondOneHundredAndTwentySevenCharactersOpens) {
  std::string folder = media("");
  for (int i = 0; i < 6; ++i) folder += "A rather long folder name, as music libraries have " + std::to_string(i) + "/";
  std::filesystem::create_directories(folder);
  ASSERT_GT(folder.size(), 300u);
  const std::string path = folder + "01 - Title.wav";
  std::filesystem::copy_file(make_sound("deep.wav", 400), path);
  open_through_menu(1, path);
  EXPECT_EQ(std::string(decks().deck1.path.data()), path);
  EXPECT_EQ(decks().deck1.length, 400);
  EXPECT_EQ(h.setting("Directory", "LastDir"), folder);
  EXPECT_TRUE(h.backend().message_boxes.empty());
}

TEST(OpenCommand, ThePathStandsInQuotesBeforeTheTypeAliasAndExtraWords) {
  EXPECT_EQ(decks::open_command("/m/a b.wav", "waveaudio", "tape1"),
            "open \"/m/a b.wav\" type waveaudio alias tape1");
  EXPECT_EQ(decks::open_command("/m/t.mid", "sequencer", "midi"), "open \"/m/t.mid\" type sequencer alias midi");
  EXPECT_EQ(decks::open_command("/c/r.wav", "waveaudio", "tape2", "recovered"),
            "open \"/c/r.wav\" type waveaudio alias tape2 recovered");
}

// A real file whose name would close the quotes and add keywords of its own, through the open
// dialog and through a drop: the device refuses the name, and no alias but the deck's is made.
TEST_F(Decks, ANameThatCouldAddKeywordsIsRefusedWhicheverWayItComes) {
  for (const char* name : {"x.wav\" alias other type waveaudio", "line\nbreak.wav"}) {
    const std::string path = make_sound(name, 300);
    open_through_menu(1, path);
    EXPECT_FALSE(decks().deck1.has_file()) << name;
    EXPECT_FALSE(playlists::open_wave_file(2, path.c_str())) << name;
    EXPECT_FALSE(decks().deck2.has_file()) << name;
  }
  EXPECT_EQ(h.backend().message_boxes.size(), 4u);
  EXPECT_EQ(mciGetDeviceIDA("other"), 0u);
  EXPECT_EQ(mciGetDeviceIDA("tape1"), 0u);
}

struct Format {
  const char* name;
  int format;
};

class DeckFormats : public Decks, public ::testing::WithParamInterface<Format> {};

TEST_P(DeckFormats, FileOpensShowsWhatItDecodesToAndPlays) {
  const Format& f = GetParam();
  open_through_menu(1, make_sound(f.name, 2000, 44100, 2, f.format));
  const auto& deck1 = decks().deck1;
  ASSERT_TRUE(deck1.has_file());
  char line[64];
  decks::format_line(deck1, line, sizeof line);
  EXPECT_EQ(std::string(line), "Stereo 44.100KHz 16-bits");
  EXPECT_NEAR(deck1.length, 2000, 30);
  click_button(cmd::wave_play);
  EXPECT_EQ(deck1.state, decks::playing);
  EXPECT_GT(loudest_in(500), 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckFormats,
                         ::testing::Values(Format{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                           Format{"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                           Format{"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           return n.substr(n.find('.') + 1);
                         });

TEST_F(Decks, TheMidiDeckOpensItsFileUnderItsOwnAliasAndLeavesTheWaveDecksAlone) {
  const std::string wave = make_sound("wave.wav", 500);
  open_through_menu(1, wave);
  // Not a MIDI file: the sequencer refuses it, and the MIDI deck stays empty.
  h.backend().file_answers.push_back(wave);
  SendMessageA(h.window(), WM_COMMAND, cmd::midi_open, 0);
  ASSERT_EQ(h.backend().file_requests.size(), 2u);
  EXPECT_EQ(h.backend().file_requests[1].filters[0].patterns, "*.mid;*.rmi");
  EXPECT_EQ(h.backend().file_requests[1].filters.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_FALSE(decks().midi.has_file());
  EXPECT_NE(decks().deck1.device_id, 0u);
}

}  // namespace
