// The wave decks as players: play/pause and stop on the transport target, one deck playing at
// a time, the held steps, auto repeat, list play, close and shutdown.
#include <filesystem>

#include "decks/deck_fixture.h"
#include "decks/decks.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"

namespace {

TEST_F(Decks, PlayPausesResumesAndStopRewinds) {
  open_through_menu(1, make_sound("tone.wav", 3000));
  const auto& deck1 = decks().deck1;
  EXPECT_LT(loudest_in(300), 0.01f);  // opening never starts playback
  click_button(cmd::wave_play);
  EXPECT_EQ(deck1.state, decks::playing);
  EXPECT_GT(loudest_in(500), 0.3f);
  h.key(VK_F11);  // pause
  EXPECT_EQ(deck1.state, decks::paused);
  // The 500 ms listened to above were playback, so the pause lands near 500 ms; the 60 ms margin
  // allows for the clock's steps.
  const long paused_at = position("tape1");
  EXPECT_NEAR(paused_at, 500, 60);
  EXPECT_LT(loudest_in(300), 0.01f);
  // After 300 ms more of silence the position has not moved, so pause holds the place instead of
  // running on or rewinding.
  EXPECT_EQ(position("tape1"), paused_at);
  click_button(cmd::wave_play);  // resumes where it paused
  h.advance(250);
  EXPECT_NEAR(position("tape1"), paused_at + 250, 60);
  h.key(VK_F12);  // stop
  EXPECT_EQ(deck1.state, decks::stopped);
  EXPECT_EQ(position("tape1"), 0);
  EXPECT_LT(loudest_in(300), 0.01f);
}

TEST_F(Decks, AtMostOneWaveDeckPlays) {
  open_through_menu(1, make_sound("one.wav", 3000));
  open_through_menu(2, make_sound("two.wav", 3000));
  // Opening deck 2 made it the current deck, so this first play starts deck 2.
  click_button(cmd::wave_play);  // deck 2 is current after its open
  EXPECT_EQ(decks().deck2.state, decks::playing);
  // Set by hand so the test can check that starting deck 1 clears deck 2's list advance when it
  // stops deck 2.
  decks().list_advance_deck2 = 1;
  click_button(cmd::wave_switch_deck);
  click_button(cmd::wave_play);
  EXPECT_EQ(decks().deck1.state, decks::playing);
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  EXPECT_EQ(decks().list_advance_deck2, 0);
  h.advance(300);
  EXPECT_NEAR(position("tape1"), 300, 60);
  // Deck 2's position must stay frozen while deck 1 plays.
  const long deck2_at = position("tape2");
  h.advance(300);
  EXPECT_EQ(position("tape2"), deck2_at);
}

TEST_F(Decks, WhileDeck2StandsByToRecordTheButtonsDriveDeck1) {
  open_through_menu(1, make_sound("one.wav", 10000));
  open_through_menu(2, make_sound("two.wav", 10000));
  ASSERT_EQ(decks().current_wave_deck, 2);
  // With standby set, play goes to deck 1 even though deck 2 is current.
  decks().record_standby = 1;
  click_button(cmd::wave_play);
  EXPECT_EQ(decks().deck1.state, decks::playing);
  EXPECT_EQ(decks().deck2.state, decks::stopped);
  EXPECT_EQ(decks().current_wave_deck, 1);  // play also makes deck 1 current
  // Making deck 2 current again shows that standby, not the current deck, picks the target of the
  // held step.
  decks().current_wave_deck = 2;
  hold_button(cmd::wave_step_forward, 250);
  EXPECT_GT(position("tape1"), 200);
  EXPECT_EQ(position("tape2"), 0);
  click_button(cmd::wave_stop);
  EXPECT_EQ(decks().deck1.state, decks::stopped);
  // Deck 2 recording takes the same road.
  decks().record_standby = 0;
  // A recording deck 2 sends the transport to deck 1 just as standby does; once stopped, deck 2 is
  // the target again.
  decks().deck2.state = decks::recording;
  EXPECT_EQ(&decks::transport_target(), &decks().deck1);
  decks().deck2.state = decks::stopped;
  EXPECT_EQ(&decks::transport_target(), &decks().deck2);
}

TEST_F(Decks, HeldStepsMoveAFiftiethOfTheLengthPerTickAndStopAtTheEnds) {
  open_through_menu(1, make_sound("ten.wav", 10000));
  auto& deck1 = decks().deck1;
  hold_button(cmd::wave_step_forward, 1000);  // four ticks
  // Each 250 ms tick moves 10000 / 50 = 200 ms, so four ticks give 800.
  EXPECT_EQ(position("tape1"), 800);
  // Three ticks back: 800 − 3 × 200 = 200.
  hold_button(cmd::wave_step_back, 750);
  EXPECT_EQ(position("tape1"), 200);
  // Four ticks back would reach −600; the step stops at 0.
  hold_button(cmd::wave_step_back, 1000);
  EXPECT_EQ(position("tape1"), 0);
  // Sixty ticks forward would reach 12000; the step stops at the 10000 ms length.
  hold_button(cmd::wave_step_forward, 60 * 250);
  EXPECT_EQ(position("tape1"), 10000);  // exactly its length, never beyond

  // A playing deck plays on from its new place; a paused one is left stopped there.
  click_button(cmd::wave_stop);
  // The deck sits at 10000 after the stop, so this play starts it and one held tick keeps it
  // playing.
  click_button(cmd::wave_play);
  hold_button(cmd::wave_step_forward, 250);
  EXPECT_EQ(deck1.state, decks::playing);
  // A second play on a playing deck pauses it.
  click_button(cmd::wave_play);
  ASSERT_EQ(deck1.state, decks::paused);
  const long at = position("tape1");
  hold_button(cmd::wave_step_forward, 250);
  EXPECT_EQ(deck1.state, decks::stopped);
  // One 250 ms tick moved the paused deck by exactly 200 ms and left it stopped.
  EXPECT_EQ(position("tape1"), at + 200);
  EXPECT_LT(loudest_in(300), 0.01f);
}

TEST_F(Decks, AFileShorterThanFiftyMillisecondsDoesNotStep) {
  open_through_menu(1, make_sound("short.wav", 40));
  // A fiftieth of 40 ms is less than one millisecond, so no tick moves the position.
  hold_button(cmd::wave_step_forward, 500);
  EXPECT_EQ(position("tape1"), 0);
}

TEST_F(Decks, AtTheEndADeckRewindsOrWithAutoRepeatPlaysAgain) {
  open_through_menu(1, make_sound("short.wav", 1000));
  click_button(cmd::wave_play);
  // 1300 ms runs past the 1000 ms file, so the end has been reached and the deck rewinds and
  // stops.
  h.advance(1300);
  EXPECT_EQ(decks().deck1.state, decks::stopped);
  EXPECT_EQ(position("tape1"), 0);

  // Auto repeat is switched on through its menu command, not a button.
  SendMessageA(h.window(), WM_COMMAND, cmd::deck1_auto_repeat, 0);
  click_button(cmd::wave_play);
  // Each 1000 ms round crosses the file's end again, and the deck must still be playing after
  // every round.
  for (int round = 0; round < 3; ++round) {
    h.advance(1000);
    EXPECT_EQ(decks().deck1.state, decks::playing) << round;
  }
  EXPECT_GT(loudest_in(300), 0.3f);
}

TEST_F(Decks, AListPlaysItemAfterItemAndEndsAfterTheLast) {
  // The list lives in wavelist.ini under "Templist": a "TotalListItems" count and items keyed "0"
  // to count − 1.
  const std::string list = (h.settings_folder() / "wavelist.ini").string();
  WritePrivateProfileStringA("Templist", "TotalListItems", "2", list.c_str());
  WritePrivateProfileStringA("Templist", "0", make_sound("a.wav", 600).c_str(), list.c_str());
  WritePrivateProfileStringA("Templist", "1", make_sound("b.wav", 900).c_str(), list.c_str());
  decks().list_play_deck1 = 1;
  // List play makes play load item 0 into the empty deck and start it.
  click_button(cmd::wave_play);
  EXPECT_EQ(std::string(decks().deck1.path.data()), media("a.wav"));
  EXPECT_EQ(decks().deck1.state, decks::playing);
  EXPECT_EQ(decks().list_advance_deck1, 1);
  // 700 ms passes a.wav's 600 ms, so the list moves on to b.wav.
  h.advance(700);
  EXPECT_EQ(std::string(decks().deck1.path.data()), media("b.wav"));
  EXPECT_EQ(decks().deck1.state, decks::playing);
  // 1000 ms passes b.wav's 900 ms, the last item, so the list ends and its position goes back to
  // 0.
  h.advance(1000);
  EXPECT_EQ(decks().deck1.state, decks::stopped);
  EXPECT_EQ(decks().list_advance_deck1, 0);
  EXPECT_EQ(decks().wave_list_position, 0);
  // The next play starts the list again; stop sends it back to its first item.
  click_button(cmd::wave_play);
  EXPECT_EQ(std::string(decks().deck1.path.data()), media("a.wav"));
  click_button(cmd::wave_stop);
  EXPECT_EQ(decks().wave_list_position, 0);
  EXPECT_EQ(decks().list_advance_deck1, 0);
}

TEST_F(Decks, CloseEmptiesTheDeckAndShutdownClosesEveryDeck) {
  open_through_menu(1, make_sound("one.wav", 1000));
  open_through_menu(2, make_sound("two.wav", 1000));
  decks().list_play_deck1 = 1;
  click_button(cmd::wave_switch_deck);
  click_button(cmd::wave_play);
  // The click on deck 1 opens its menu, and this queued answer chooses its close command.
  h.backend().menu_answers.push_back(cmd::deck1_close);
  h.click(150, wave_top() + 41);
  h.pump();
  const auto& deck1 = decks().deck1;
  EXPECT_FALSE(deck1.has_file());
  EXPECT_EQ(deck1.device_id, 0u);
  EXPECT_EQ(deck1.state, decks::stopped);
  EXPECT_EQ(decks().list_play_deck1, 0);
  EXPECT_EQ(mciGetDeviceIDA("tape1"), 0u);
  EXPECT_EQ(h.pixel(deck1.display.x + 60, wave_top() + deck1.display.y + 20), 0xFF000000u);
  EXPECT_LT(loudest_in(300), 0.01f);

  // Closing the window closes deck 2 as well and ends the message loop.
  SendMessageA(h.window(), WM_CLOSE, 0, 0);
  h.pump();
  EXPECT_EQ(mciGetDeviceIDA("tape2"), 0u);
  EXPECT_TRUE(h.quit());
}

// The two bitmaps swap between the two lamp spots whenever the current deck changes.
TEST_F(Decks, TheLampShowsTheCurrentDeckAndBlinksRedInRecordStandby) {
  const int lamp_y = wave_top() + 40;
  EXPECT_TRUE(h.shows_bitmap(187, 156, lamp_y));
  EXPECT_TRUE(h.shows_bitmap(188, 201, lamp_y));
  click_button(cmd::wave_switch_deck);
  EXPECT_TRUE(h.shows_bitmap(188, 156, lamp_y));
  EXPECT_TRUE(h.shows_bitmap(187, 201, lamp_y));
  SendMessageA(h.window(), WM_COMMAND, cmd::wave_deck1, 0);
  EXPECT_TRUE(h.shows_bitmap(187, 156, lamp_y));

  // Standby (the recorder sets it and starts the blink timer): red and back every 300 ms.
  decks().record_standby = 1;
  // The test sets the standby flag directly, so it also starts the blink timer itself.
  SetTimer(h.window(), shell::blink_timer_id, 300, nullptr);
  int red = 0, plain = 0;
  // Six 300 ms periods alternate between red and plain, giving three of each.
  for (int i = 0; i < 6; ++i) {
    h.advance(300);
    if (h.shows_bitmap(259, 201, lamp_y)) ++red;
    if (h.shows_bitmap(188, 201, lamp_y)) ++plain;
  }
  EXPECT_EQ(red, 3);
  EXPECT_EQ(plain, 3);
  // Closing deck 2 leaves the standby and the lamp stops blinking.
  SendMessageA(h.window(), WM_COMMAND, cmd::deck2_close, 0);
  EXPECT_EQ(decks().record_standby, 0);
  for (int i = 0; i < 3; ++i) {
    h.advance(300);
    EXPECT_TRUE(h.shows_bitmap(188, 201, lamp_y));
  }
}

}  // namespace

namespace {

// Writes a fresh list for deck 1's list play; the old file is removed first so earlier items do
// not linger.
class ListPlay : public Decks {
 protected:
  void write_list(const std::vector<std::string>& items, const char* total) {
    const std::string list = (h.settings_folder() / "wavelist.ini").string();
    std::filesystem::remove(list);
    // A null count leaves the "TotalListItems" key out.
    if (total) WritePrivateProfileStringA("Templist", "TotalListItems", total, list.c_str());
    for (std::size_t i = 0; i < items.size(); ++i)
      WritePrivateProfileStringA("Templist", std::to_string(i).c_str(), items[i].c_str(), list.c_str());
    decks().list_play_deck1 = 1;
  }
};

// With no count or a count of 0 the item is ignored. A count of 3 with no items loads nothing and
// shows no box.
TEST_F(ListPlay, AnEmptyListOrAMissingItemLoadsNothing) {
  const std::string tone = make_sound("a.wav", 600);
  for (const char* total : {static_cast<const char*>(nullptr), "0"}) {
    write_list({tone}, total);
    click_button(cmd::wave_play);
    EXPECT_FALSE(decks().deck1.has_file()) << (total ? total : "no count");
  }
  write_list({}, "3");  // items 0 to 2 are missing
  click_button(cmd::wave_play);
  EXPECT_FALSE(decks().deck1.has_file());
  EXPECT_TRUE(h.backend().message_boxes.empty());
}

// Items of 600 ms, sampled every 250 ms from 0 to 2250 ms, give a, b, a, b once repeats are
// folded. The deck reads playing at each sample, so there is no gap at the wrap.
TEST_F(ListPlay, WithAutoRepeatTheWholeListStartsAgainWithoutAPause) {
  write_list({make_sound("a.wav", 600), make_sound("b.wav", 600)}, "2");
  SendMessageA(h.window(), WM_COMMAND, cmd::deck1_auto_repeat, 0);
  click_button(cmd::wave_play);
  std::vector<std::string> played;
  for (int i = 0; i < 10; ++i) {
    const std::string now = decks().deck1.path.data() + decks().deck1.name_offset;
    if (played.empty() || played.back() != now) played.push_back(now);
    EXPECT_EQ(decks().deck1.state, decks::playing) << i;
    h.advance(250);
  }
  EXPECT_EQ(played, (std::vector<std::string>{"a.wav", "b.wav", "a.wav", "b.wav"}));
}

// A missing item gets the same "MCI Error" box as a file opened from the menu, and the deck stays
// empty and stopped.
TEST_F(ListPlay, AnItemThatCannotBeOpenedShowsTheErrorBoxAndLeavesTheDeckEmpty) {
  write_list({media("missing.wav")}, "1");
  click_button(cmd::wave_play);
  ASSERT_EQ(h.backend().message_boxes.size(), 1u);
  EXPECT_EQ(h.backend().message_boxes[0].caption, "MCI Error");
  EXPECT_FALSE(decks().deck1.has_file());
  EXPECT_EQ(decks().deck1.state, decks::stopped);
}

}  // namespace
