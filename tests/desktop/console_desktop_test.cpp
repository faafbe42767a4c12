// The console's side of what the desktop hands it: application commands routed to the source
// last used, files dropped on the decks, command lines (its own and a second instance's), and
// what it tells the media session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/desktop.h"
#include "support/cd_image.h"
#include "support/headless.h"
#include "support/midi_writer.h"
#include "support/sound_file.h"

namespace {

class ConsoleDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    mci::close_all();
    audio::use_manual_device(44100, 2);
    std::filesystem::create_directories(h.settings_folder() / "media");
    ASSERT_TRUE(h.start());
    h.pump();
  }
  void TearDown() override { mci::close_all(); }

  std::string media(const std::string& name) const {
    return (h.settings_folder() / "media" / name).string();
  }
  std::string make_sound(const std::string& name, int ms = 2000) {
    std::string p = media(name);
    write_level_wav(p, ms);
    return p;
  }
  std::string make_midi(const std::string& name) {
    std::string p = media(name);
    auto bytes = midi_file(0, 480, {TrackWriter().note(0, 1920, 60)});
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::string make_text(const std::string& name) {
    std::string p = media(name);
    std::ofstream(p) << "not a sound\n";
    return p;
  }
  // A client point on the wave panel over deck 1's or deck 2's display.
  POINT over_deck(int deck) const {
    return POINT{deck == 1 ? 110 : 256, console().ui.tops.wave + 60};
  }
  POINT over_midi_panel() const { return POINT{300, console().ui.tops.midi + 20}; }
  void drop(POINT at, const std::vector<std::string>& files) {
    ASSERT_TRUE(platform::drop_files(h.window(), at.x, at.y, files));
    h.pump();
  }
  void key(short command) {
    platform::app_command(h.window(), command);
    h.pump();
  }
  void command(int id) {
    SendMessageA(h.window(), WM_COMMAND, static_cast<WPARAM>(id), 0);
    h.pump();
  }
  decks::State& d() const { return console().decks; }
  std::size_t boxes() { return h.backend().message_boxes.size(); }

  Headless h;
};

TEST_F(ConsoleDesktop, ASoundFileDroppedLoadsIntoTheDeckUnderThePointer) {
  std::string a = make_sound("a.wav"), b = make_sound("b.wav");
  drop(over_deck(2), {a});
  EXPECT_STREQ(d().deck2.path.data(), a.c_str());
  EXPECT_FALSE(d().deck1.has_file());
  drop(over_deck(1), {b});
  EXPECT_STREQ(d().deck1.path.data(), b.c_str());
  EXPECT_EQ(boxes(), 0u);
  // Dropping on the deck's display changes nothing of "LastDir".
  EXPECT_EQ(h.setting("Directory", "LastDir"), "");
}

TEST_F(ConsoleDesktop, TwoSoundFilesFillBothDecksAndAMidiFileOnlyLandsOnTheMidiPanel) {
  std::string a = make_sound("a.wav"), b = make_sound("b.wav"), m = make_midi("m.mid");
  drop(over_deck(2), {a, m, b});
  EXPECT_STREQ(d().deck2.path.data(), a.c_str());
  EXPECT_STREQ(d().deck1.path.data(), b.c_str());
  EXPECT_FALSE(d().midi.has_file());
  drop(over_midi_panel(), {a, m});
  EXPECT_STREQ(d().midi.path.data(), m.c_str());
  EXPECT_STREQ(d().deck2.path.data(), a.c_str());
  EXPECT_EQ(boxes(), 0u);
}

// Where a file lands, by the point and the file's kind. The default console shows every
// panel: the mixer from 0, the MIDI deck from 109, the wave decks from 159 (deck 1's display
// at x 48..173, deck 2's at 193..318, the transport on the right), the CD player from 270.
struct DropCase {
  int x, y;
  const char* file;
  int target;  // a shell::source_ value, -1 for a refusal
};
class DropTargets : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropTargets, TheFileLandsOnThePanelUnderThePointerOrIsRefused) {
  Headless h;
  ASSERT_TRUE(h.start());
  const DropCase& c = GetParam();
  EXPECT_EQ(shell::drop_target(POINT{c.x, c.y}, c.file), c.target);
  // The drag asks the window the same question before the drop.
  EXPECT_EQ(platform::would_take_files(h.window(), c.x, c.y, {c.file}), c.target >= 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DropTargets,
    ::testing::Values(
        DropCase{110, 219, "/m/a.wav", shell::source_deck1},   // deck 1's display
        DropCase{10, 165, "/m/a.FLAC", shell::source_deck1},   // deck 1's corner
        DropCase{183, 219, "/m/a.ogg", shell::source_deck1},
        DropCase{184, 219, "/m/a.wav", shell::source_deck2},
        DropCase{193, 219, "/m/a.wav", shell::source_deck2},   // deck 2's own display
        DropCase{318, 269, "/m/a.mp3", shell::source_deck2},
        DropCase{450, 219, "/m/a.wav", shell::source_deck1},   // the transport: the current deck
        DropCase{110, 219, "/m/a.mid", -1},                    // MIDI on a wave deck
        DropCase{110, 219, "/m/disc.cue", -1},
        DropCase{110, 219, "/m/notes.txt", -1},
        DropCase{110, 219, "/m/wav", -1},                      // no extension
        DropCase{110, 219, "/m/x.wav/a", -1},                  // the dot is the folder's
        DropCase{20, 115, "/m/a.mid", shell::source_midi},     // the MIDI panel, anywhere
        DropCase{560, 158, "/m/a.KAR", shell::source_midi},
        DropCase{300, 130, "/m/a.wav", -1},                    // a sound file on the MIDI panel
        DropCase{300, 300, "/m/disc.cue", shell::source_cd},   // the CD panel
        DropCase{300, 399, "/m/disc.CUE", shell::source_cd},
        DropCase{300, 300, "/m/a.wav", -1},
        DropCase{300, 300, "/m/a.mid", -1},
        DropCase{300, 20, "/m/a.mid", -1},                     // the mixer takes nothing
        DropCase{300, 20, "/m/a.wav", -1},
        DropCase{300, 400, "/m/a.wav", -1},                    // below the panels
        DropCase{577, 219, "/m/a.wav", -1},                    // the border
        DropCase{-1, 219, "/m/a.wav", -1}));

TEST_F(ConsoleDesktop, TheDecksAreFoundWherePanelsAreHidden) {
  // With the MIDI panel off the wave decks move up under the mixer.
  SendMessageA(h.window(), WM_COMMAND, cmd::midi_panel, 0);
  h.pump();
  ASSERT_EQ(console().ui.tops.wave, 109);
  EXPECT_EQ(shell::drop_target(POINT{256, 130}, "/m/a.wav"), shell::source_deck2);
  EXPECT_EQ(shell::drop_target(POINT{256, 130}, "/m/a.mid"), -1);
}

TEST_F(ConsoleDesktop, ACueSheetOnTheCdPanelBecomesTheDiscImage) {
  const std::string sheet = media("disc.cue");
  drop(POINT{300, console().ui.tops.cd + 30}, {make_sound("a.wav"), sheet});
  EXPECT_EQ(h.setting("Devices", "CD"), sheet);
  EXPECT_FALSE(d().deck1.has_file());
  EXPECT_EQ(console().shell.media_source, shell::source_cd);
  EXPECT_EQ(boxes(), 0u);
}

TEST_F(ConsoleDesktop, AFileTheDecksCannotPlayIsReportedAndChangesNothing) {
  std::string a = make_sound("a.wav"), t = make_text("notes.wav");
  drop(over_deck(1), {a});
  drop(over_deck(1), {t});
  ASSERT_EQ(boxes(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].caption, "MCI Error");
  EXPECT_STREQ(d().deck1.path.data(), a.c_str());  // the deck keeps its file
  // Files dropped on the mixer go nowhere, and no box says so.
  std::string m = make_midi("m.mid");
  drop(POINT{300, 20}, {make_sound("c.wav"), m});
  EXPECT_STREQ(d().deck1.path.data(), a.c_str());
  EXPECT_FALSE(d().midi.has_file());
  EXPECT_EQ(boxes(), 1u);
}

TEST_F(ConsoleDesktop, ApplicationCommandsDriveTheSourceLastUsed) {
  std::string a = make_sound("a.wav"), m = make_midi("m.mid");
  drop(over_deck(1), {a});
  // The drop made deck 1 the source: play/pause plays it, and again pauses it.
  key(APPCOMMAND_MEDIA_PLAY_PAUSE);
  EXPECT_EQ(d().deck1.state, decks::playing);
  key(APPCOMMAND_MEDIA_PLAY);  // playing already: nothing
  EXPECT_EQ(d().deck1.state, decks::playing);
  key(APPCOMMAND_MEDIA_PLAY_PAUSE);
  EXPECT_EQ(d().deck1.state, decks::paused);
  key(APPCOMMAND_MEDIA_PAUSE);  // not playing: nothing
  EXPECT_EQ(d().deck1.state, decks::paused);
  key(APPCOMMAND_MEDIA_STOP);
  EXPECT_EQ(d().deck1.state, decks::stopped);
  // Deck 2 worked last: the keys go to it, and it becomes the current deck.
  std::string b = make_sound("b.wav");
  drop(over_deck(2), {b});
  command(cmd::deck2_auto_repeat);
  key(APPCOMMAND_MEDIA_PLAY);
  EXPECT_EQ(d().deck2.state, decks::playing);
  EXPECT_EQ(d().deck1.state, decks::stopped);
  EXPECT_EQ(d().current_wave_deck, 2);
}

TEST_F(ConsoleDesktop, NoteSourceFollowsTheCommandsTable) {
  struct Case {
    int command;
    int source;
  } cases[] = {
      {cmd::cd_play, shell::source_cd},           {cmd::cd_repeat, shell::source_cd},
      {cmd::deck2_open, shell::source_deck2},     {cmd::deck1_close, shell::source_deck1},
      {cmd::wave_record, shell::source_deck2},    {cmd::midi_pause, shell::source_midi},
      {cmd::midi_auto_repeat, shell::source_midi}, {cmd::wave_deck1, shell::source_deck1},
  };
  for (const Case& c : cases) {
    console().shell.media_source = -1;
    shell::note_source(c.command);
    EXPECT_EQ(console().shell.media_source, c.source) << c.command;
  }
  console().shell.media_source = shell::source_midi;
  shell::note_source(cmd::mixer_mute);  // the mixer drives no source
  EXPECT_EQ(console().shell.media_source, shell::source_midi);
}

TEST_F(ConsoleDesktop, ACommandLineLoadsLikeADropAndPlaysTheFirst) {
  std::string a = make_sound("a b.wav"), b = make_sound("b\"q.wav"), m = make_midi("m.mid");
  std::string line = platform::join_command_line({a, m, b, media("missing.wav")});
  shell::open_command_line(line.c_str());
  h.pump();
  EXPECT_STREQ(d().midi.path.data(), m.c_str());
  EXPECT_STREQ(d().deck1.path.data(), a.c_str());
  EXPECT_FALSE(d().deck2.has_file());  // a quote in a name is refused, not sent to the device
  EXPECT_EQ(d().deck1.state, decks::playing);
  EXPECT_EQ(d().midi.state, decks::stopped);
  // The quoted name and the missing file, in one box.
  ASSERT_EQ(boxes(), 1u);
  const std::string& text = h.backend().message_boxes[0].text;
  EXPECT_EQ(text.rfind("2 files could not be opened:", 0), 0u) << text;
  EXPECT_NE(text.find(b), std::string::npos);
  EXPECT_NE(text.find(media("missing.wav")), std::string::npos);
}

// An album rip named on the command line is the disc: the CD panel shows, the player changes
// discs and plays the rip once it has loaded; the next sound file still goes to deck 1.
TEST_F(ConsoleDesktop, ACueSheetOnTheCommandLineBecomesTheDiscAndPlays) {
  if (console().shell.panels.cd) command(cmd::cd_panel);
  ASSERT_FALSE(console().shell.panels.cd);
  const std::string sheet = write_cd_image(media(""), "album", {{150}, {150}});
  const std::string a = make_sound("a.wav"), other = write_cd_image(media(""), "other", {{75}});
  shell::open_command_line(platform::join_command_line({sheet, a, other}).c_str());
  h.pump();
  EXPECT_TRUE(console().shell.panels.cd);
  EXPECT_EQ(h.setting("Devices", "CD"), sheet);  // the first sheet only
  EXPECT_EQ(console().shell.media_source, shell::source_cd);
  EXPECT_STREQ(d().deck1.path.data(), a.c_str());
  EXPECT_EQ(d().deck1.state, decks::stopped);
  char mode[32] = "";
  for (int i = 0; i < 20 && std::strcmp(mode, "playing") != 0; ++i) {
    h.advance(250);
    mciSendStringA("status cdaudio mode", mode, sizeof mode, nullptr);
  }
  EXPECT_STREQ(mode, "playing");
  EXPECT_EQ(console().cd.track_count, 2);
  EXPECT_EQ(boxes(), 0u);
  // Named again while it plays, the same disc is not changed.
  shell::open_command_line(platform::join_command_line({sheet}).c_str());
  h.advance(250);
  mciSendStringA("status cdaudio mode", mode, sizeof mode, nullptr);
  EXPECT_STREQ(mode, "playing");
}

struct HandOffCase {
  const char* name;
  int missing;
  const char* ending;  // how the one box ends
};

class MissingFiles : public ConsoleDesktop, public ::testing::WithParamInterface<HandOffCase> {};

// However many files one hand-off (a second start, the media session, a drop) names that
// cannot be opened, they are told in one box: the first ten, then how many more. One alone
// gets the device's own message, as a file opened from the menu does.
TEST_P(MissingFiles, AreReportedInOneBox) {
  const HandOffCase& c = GetParam();
  std::vector<std::string> files;
  for (int i = 0; i < c.missing; ++i) files.push_back(media("gone" + std::to_string(i) + ".wav"));
  ASSERT_TRUE(platform::deliver_command_line(platform::join_command_line(files)));
  h.pump();
  drop(over_deck(1), files);
  ASSERT_EQ(boxes(), 2u);
  for (const auto& box : h.backend().message_boxes) {
    EXPECT_EQ(box.caption, "MCI Error");
    EXPECT_TRUE(box.text.size() >= std::strlen(c.ending) &&
                box.text.compare(box.text.size() - std::strlen(c.ending), std::string::npos, c.ending) == 0)
        << box.text;
    if (c.missing > 1) {
      EXPECT_NE(box.text.find(files[0]), std::string::npos);
      EXPECT_NE(box.text.find(files[std::min(c.missing, 10) - 1]), std::string::npos);
      EXPECT_EQ(box.text.find(media("gone10.wav")), std::string::npos);
    }
  }
  EXPECT_FALSE(d().deck1.has_file());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MissingFiles,
    ::testing::Values(HandOffCase{"One", 1, "Make sure the path and filename are correct."},
                      HandOffCase{"Ten", 10, "gone9.wav\n    Cannot find the specified file. Make sure the path and filename are correct."},
                      HandOffCase{"TwoHundred", 200, "\n\nand 190 more"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleDesktop, ASecondInstancesCommandLineArrivesAsCopyData) {
  std::string a = make_sound("a.wav");
  ASSERT_TRUE(platform::deliver_command_line(platform::join_command_line({a})));
  h.pump();
  EXPECT_STREQ(d().deck1.path.data(), a.c_str());
  EXPECT_EQ(d().deck1.state, decks::playing);
  // Data that does not end within its length is not taken.
  char unterminated[4] = {'/', 'x', 'y', 'z'};
  COPYDATASTRUCT copy{COPYDATA_COMMAND_LINE, sizeof unterminated, unterminated};
  EXPECT_EQ(SendMessageA(h.window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), FALSE);
}

TEST_F(ConsoleDesktop, TheMediaSessionShowsWhatPlays) {
  auto& sessions = h.backend().media_sessions;
  ASSERT_FALSE(sessions.empty());  // registered at start-up
  EXPECT_EQ(sessions.back().window, h.window());
  EXPECT_EQ(sessions.back().status, MEDIASESSION_STOPPED);
  std::string a = make_sound("song.wav", 3000);
  shell::open_command_line(platform::join_command_line({a}).c_str());
  h.advance(300);  // a tick
  EXPECT_EQ(sessions.back().status, MEDIASESSION_PLAYING);
  EXPECT_EQ(sessions.back().title, "song.wav");
  EXPECT_EQ(sessions.back().length_ms, 3000u);
  std::size_t told = sessions.size();
  h.advance(500);  // nothing changed: nothing told
  EXPECT_EQ(sessions.size(), told);
  key(APPCOMMAND_MEDIA_PAUSE);
  h.advance(300);
  EXPECT_EQ(sessions.back().status, MEDIASESSION_PAUSED);
}

}  // namespace
