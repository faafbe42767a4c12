// The end-of-play notices reach their deck, and the wave decks' menus.
#include <gtest/gtest.h>

#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"

namespace {

// Posts rather than sends, so the notice sits in the queue until h.pump() runs. The device id goes
// in lParam, which is how the handler picks the deck.
void notice(HWND w, WPARAM flags, unsigned id) {
  PostMessageA(w, MM_MCINOTIFY, flags, static_cast<LPARAM>(id));
}

// One row of the table below: the deck settings before the notice, the notice's flags and which
// deck sent it, and what should hold afterwards.
struct RoutingCase {
  const char* what;
  int auto_repeat;     // of the deck that ended
  int list_play;       // of the current deck (deck 1)
  int list_advance;    // of the current deck
  WPARAM flags;
  bool from_deck2;
  int expect_state;          // of the deck that ended, after the notice
  int expect_list_position;  // the shared wave list position
};

class WaveNotices : public ::testing::TestWithParam<RoutingCase> {};

// Deck 1 gets id 3 and deck 2 gets id 4. Only the deck that ended is set playing. The list
// settings always go on deck 1's fields because deck 1 is made current.
TEST_P(WaveNotices, MoveTheDeckOnAsItsFlagsSay) {
  const RoutingCase& c = GetParam();
  Headless h;
  ASSERT_TRUE(h.start());
  auto& d = console().decks;
  d.deck1.device_id = 3;
  d.deck2.device_id = 4;
  // This is a reference into the console's decks, so the expectations below read the state as the
  // handler left it.
  decks::WaveDeck& ended = c.from_deck2 ? d.deck2 : d.deck1;
  ended.state = decks::playing;
  ended.auto_repeat = c.auto_repeat;
  // The list fields used are the current deck's. That is why deck 2 ending still moves the shared
  // list position when deck 1's list play is on.
  d.current_wave_deck = 1;
  d.list_play_deck1 = c.list_play;
  d.list_advance_deck1 = c.list_advance;
  notice(h.window(), c.flags, c.from_deck2 ? 4 : 3);
  h.pump();
  EXPECT_EQ(ended.state, c.expect_state) << c.what;
  EXPECT_EQ(d.wave_list_position, c.expect_list_position) << c.what;
}

// Take the row "list play moves on, no repeat": auto repeat, list play and advance are all 1. The
// deck stops and the position becomes 1, so list play wins over repeat. The aborted and superseded
// rows leave the deck playing at position 0.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveNotices,
    ::testing::Values(
        RoutingCase{"plain end", 0, 0, 0, MCI_NOTIFY_SUCCESSFUL, false, decks::stopped, 0},
        RoutingCase{"auto repeat plays again", 1, 0, 0, MCI_NOTIFY_SUCCESSFUL, false, decks::playing, 0},
        RoutingCase{"list play moves on, no repeat", 1, 1, 1, MCI_NOTIFY_SUCCESSFUL, false, decks::stopped, 1},
        RoutingCase{"list without advance stays", 0, 1, 0, MCI_NOTIFY_SUCCESSFUL, false, decks::stopped, 0},
        RoutingCase{"deck 2 ending moves deck 1's list", 0, 1, 1, MCI_NOTIFY_SUCCESSFUL, true, decks::stopped, 1},
        RoutingCase{"stopped: aborted starts nothing", 1, 1, 1, MCI_NOTIFY_ABORTED, false, decks::playing, 0},
        RoutingCase{"superseded starts nothing", 1, 0, 0, MCI_NOTIFY_SUPERSEDED, false, decks::playing, 0}));

// The MIDI deck keeps its own list position. The same notice first repeats under auto repeat, then
// advances its list once list play is on, and wave_list_position is never touched.
TEST(Notices, TheMidiDeckRepeatsAndAdvancesItsOwnList) {
  Headless h;
  ASSERT_TRUE(h.start());
  auto& d = console().decks;
  d.midi.device_id = 7;
  d.midi.state = decks::playing;
  d.midi.auto_repeat = 1;
  notice(h.window(), MCI_NOTIFY_SUCCESSFUL, 7);
  h.pump();
  EXPECT_EQ(d.midi.state, decks::playing);
  d.list_play_midi = 1;
  d.midi.list_advance = 1;
  notice(h.window(), MCI_NOTIFY_SUCCESSFUL, 7);
  h.pump();
  EXPECT_EQ(d.midi.state, decks::stopped);  // in list play it does not repeat the item
  EXPECT_EQ(d.midi.list_position, 1);
  EXPECT_EQ(d.wave_list_position, 0);
}

TEST(Notices, AnIdOfNoOpenDeviceDoesNothing) {
  Headless h;
  ASSERT_TRUE(h.start());
  auto& d = console().decks;
  d.deck1.state = decks::playing;
  d.deck1.auto_repeat = 1;
  // Id 0 and id 99 match neither deck's device id, so deck 1 keeps playing although its auto
  // repeat is set.
  notice(h.window(), MCI_NOTIFY_SUCCESSFUL, 0);   // a closed deck keeps id 0
  notice(h.window(), MCI_NOTIFY_SUCCESSFUL, 99);
  h.pump();
  EXPECT_EQ(d.deck1.state, decks::playing);
}

TEST(DeckMenus, OpenAtTheirAnchorsWithCheckMarksThatFollowTheToggles) {
  Headless h;
  ASSERT_TRUE(h.start());
  auto& menus = h.backend().menus_shown;
  POINT origin = platform::client_origin(h.window());

  // The backend answers the next menu with this command, which toggles deck 1's auto repeat from 0
  // to 1.
  h.backend().menu_answers.push_back(cmd::deck1_auto_repeat);
  h.click(150, 200);  // deck 1's menu slot
  ASSERT_EQ(menus.size(), 1u);
  // The anchor is the client origin moved by (172, 202). With TPM_RIGHTALIGN the menu opens
  // leftwards from that point.
  EXPECT_EQ(menus[0].anchor.x, origin.x + 172);
  EXPECT_EQ(menus[0].anchor.y, origin.y + 159 + 43);
  EXPECT_EQ(menus[0].flags, TPM_RIGHTALIGN | TPM_RIGHTBUTTON);
  ASSERT_EQ(menus[0].items.size(), 5u);
  EXPECT_EQ(menus[0].items[0].text, "&Open...");
  EXPECT_FALSE(menus[0].items[2].checked);  // auto repeat, before the toggle
  EXPECT_EQ(console().decks.deck1.auto_repeat, 1);

  console().decks.deck1.show_information = 1;
  h.click(150, 200);
  ASSERT_EQ(menus.size(), 2u);
  // Both checks now follow the state: auto repeat was set by the first menu's answer, and
  // show_information was set just above.
  EXPECT_TRUE(menus[1].items[2].checked);
  EXPECT_TRUE(menus[1].items[3].checked);

  h.click(210, 200);  // deck 2's slot: opens to the right of its left end
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[2].anchor.x, origin.x + 195);
  EXPECT_EQ(menus[2].flags, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
  ASSERT_EQ(menus[2].items.size(), 7u);
  EXPECT_EQ(menus[2].items[0].id, cmd::deck2_new);
  EXPECT_FALSE(menus[2].items[4].checked);  // deck 2's own auto repeat
}

}  // namespace
