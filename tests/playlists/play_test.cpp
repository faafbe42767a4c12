// What OK and Play do to the decks, and a confirmed list played item after item.
#include <filesystem>
#include <fstream>

#include "playlist_fixture.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace {

using platform::DialogUser;
namespace fs = std::filesystem;

class ListPlay : public Playlists {
 protected:
  void open_file(int command, const std::string& path) {
    h.backend().file_answers.push_back(path);
    SendMessageA(h.window(), WM_COMMAND, static_cast<WPARAM>(command), 0);
    h.pump();
  }
  // Builds the list of every file and confirms it with `button` (IDOK or Play).
  void confirm_all(int command, int button) {
    run_dialog(command, [button](DialogUser& u) {
      u.click(pl::add_all);
      u.click(button);
    });
  }
  // The paths the deck holds, each time it changes, while `ms` pass.
  Lines paths_over(const decks::WaveDeck& deck, int ms) {
    Lines seen;
    for (int t = 0; t < ms; t += 50) {
      std::string now = deck.path.data();
      if (seen.empty() || seen.back() != now) seen.push_back(now);
      h.advance(50);
    }
    return seen;
  }
};

// A list confirmed onto deck 2 while it records: the recording may be saved first (not here),
// and the record face goes out as the deck takes the list's first file.
TEST_F(ListPlay, AListOntoDeck2WhileItRecordsPutsTheRecordFaceOut) {
  constexpr int face_lit = 260, face_dark = 171, face_x = 370, face_y = 90;
  h.backend().dialog_scripts.push_back([](DialogUser& u) { u.click(IDOK); });  // Attribute
  SendMessageA(h.window(), WM_COMMAND, cmd::deck2_new, 0);
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_record, 0);
  h.advance(200);
  const int top = console().ui.tops.wave;
  ASSERT_TRUE(h.shows_bitmap(face_lit, face_x, top + face_y));
  h.backend().message_box_answers = {IDNO};
  confirm_all(cmd::deck2_playlist, IDOK);
  EXPECT_STREQ(decks().deck2.path.data(), a.c_str());
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  EXPECT_TRUE(h.shows_bitmap(face_dark, face_x, top + face_y));
}

// Play on deck 2 closes deck 1's file, loads the first item into deck 2, makes deck 2 the
// current wave deck and plays it.
TEST_F(ListPlay, PlayOnDeck2ClosesDeck1AndStartsTheList) {
  open_file(cmd::deck1_open, c);
  ASSERT_TRUE(decks().deck1.has_file());
  confirm_all(cmd::deck2_playlist, pl::play);
  EXPECT_FALSE(decks().deck1.has_file());
  EXPECT_EQ(decks().deck1.device_id, 0u);
  EXPECT_EQ(decks().current_wave_deck, 2);
  EXPECT_STREQ(decks().deck2.path.data(), a.c_str());
  EXPECT_EQ(decks().deck2.state, decks::playing);
  EXPECT_EQ(decks().list_play_deck2, 1);
  EXPECT_EQ(decks().list_advance_deck2, 1);
  EXPECT_TRUE(h.backend().message_boxes.empty());
}

// OK with an empty list closes the deck's file, writes no "Templist" and leaves list play off.
TEST_F(ListPlay, OkWithAnEmptyListClosesTheDecksFile) {
  open_file(cmd::deck1_open, b);
  run_dialog(cmd::deck1_playlist, [](DialogUser& u) { u.click(IDOK); });
  EXPECT_FALSE(decks().deck1.has_file());
  EXPECT_EQ(decks().deck1.device_id, 0u);
  EXPECT_EQ(decks().list_play_deck1, 0);
  EXPECT_FALSE(fs::exists(settings("wavelist.ini")));
  // A later play finds no list and no file: nothing plays.
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_play, 0);
  h.pump();
  EXPECT_EQ(decks().deck1.state, decks::stopped);
}

struct EndCase {
  const char* name;
  bool auto_repeat;
  Lines played;  // a, b, c by name
  int final_state;
};

class ListToItsEnd : public ListPlay, public ::testing::WithParamInterface<EndCase> {};

// Three items play one after another; at the end the list stops on its last item, or starts
// again from the first with auto repeat (which never repeats a single item).
TEST_P(ListToItsEnd, PlaysEveryItemInOrder) {
  const EndCase& e = GetParam();
  if (e.auto_repeat) SendMessageA(h.window(), WM_COMMAND, cmd::deck1_auto_repeat, 0);
  confirm_all(cmd::deck1_playlist, pl::play);
  Lines seen = paths_over(decks().deck1, 1500);
  Lines names;
  for (const std::string& p : seen) names.push_back(fs::path(p).filename().string());
  EXPECT_EQ(names, e.played);
  EXPECT_EQ(decks().deck1.state, e.final_state);
  EXPECT_EQ(decks().list_advance_deck1, e.auto_repeat ? 1 : 0);
  EXPECT_EQ(decks().list_play_deck1, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Repeat, ListToItsEnd,
    ::testing::Values(EndCase{"Once", false, {"a.wav", "b.wav", "c.wav"}, decks::stopped},
                      EndCase{"AutoRepeat", true, {"a.wav", "b.wav", "c.wav", "a.wav", "b.wav"},
                              decks::playing}),
    [](const auto& info) { return std::string(info.param.name); });

struct AdvanceCase {
  const char* name;
  int answer;    // to "Verify"
  bool kept;     // the take is left for the next start
};

class AdvanceOverARecording : public ListPlay, public ::testing::WithParamInterface<AdvanceCase> {};

// Deck 2's list moves on past an item it recorded into: it asks, as Open does, with Cancel
// too. No drops the take; Cancel (or no answer, as when the session ends) keeps it where the
// next start offers it. Either way the list goes on.
TEST_P(AdvanceOverARecording, AsksAndKeepsATakeNobodyDropped) {
  const AdvanceCase& c = GetParam();
  confirm_all(cmd::deck2_playlist, IDOK);
  ASSERT_STREQ(decks().deck2.path.data(), a.c_str());
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_record, 0);
  h.advance(200);
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_stop, 0);
  h.pump();
  ASSERT_EQ(decks().deck2.modified, 1);
  h.backend().message_box_answers = {c.answer};
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_play, 0);
  const Lines seen = paths_over(decks().deck2, 1500);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1], b);
  const auto& boxes = h.backend().message_boxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Verify");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
  WAVELOSTRECORDINGA lost[4];
  EXPECT_EQ(waveFindLostRecordingsA(lost, 4), c.kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AdvanceOverARecording,
    ::testing::Values(AdvanceCase{"No", IDNO, false}, AdvanceCase{"Cancel", IDCANCEL, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The MIDI deck's dialog works on the MIDI files and loads the first one into the MIDI deck.
TEST_F(ListPlay, MidiListLoadsIntoTheMidiDeck) {
  std::ofstream(settings("wavelist.ini")) << "[Templist]\nTotalListItems=1\n0=" << a << "\n";
  std::ofstream(media("x.mid"), std::ios::binary).write("MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0", 26);
  run_dialog(cmd::midi_playlist, [](DialogUser& u) {
    EXPECT_EQ(u.items(pl::selected), Lines{});  // the wave list is not the MIDI deck's
    EXPECT_EQ(u.items(pl::files), Lines{"x.mid"});
    u.click(pl::add_all);
    u.click(IDOK);
  });
  EXPECT_TRUE(h.backend().message_boxes.empty());
  EXPECT_EQ(fs::path(decks().midi.path.data()).filename(), "x.mid");
  EXPECT_NE(decks().midi.device_id, 0u);
  EXPECT_EQ(decks().list_play_midi, 1);
  EXPECT_EQ(decks().midi.list_position, 0);
  EXPECT_EQ(text("midilist.ini"), "[Templist]\nTotalListItems=1\n0=" + media("x.mid") + "\n");
}

}  // namespace
