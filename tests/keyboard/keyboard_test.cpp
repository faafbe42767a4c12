// The face from the keyboard: the walk of Tab and Shift+Tab over the shown panels, Space and
// Enter pressing (and holding) the button with the focus, the deck menus from the keyboard, the
// focus mark and the buttons' names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mixer/mixer_state.h"
#include "platform/audio/engine.h"
#include "platform/mci/driver.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"
#include "support/sound_file.h"
#include "ui/ui_state.h"

namespace {

// What each panel adds to the walk, as a person meets it: stand-ins by the hot spot's name.
const std::vector<std::string> mixer_walk = {
    "Minimize", "Mixer: Master channel", "Mixer: MIDI channel", "Mixer: Wave channel",
    "Mixer: CD channel", "Mixer: Line-in channel", "Mixer: Microphone channel", "3D effect",
    "MIDI panel on", "Wave panel on", "CD panel on", "Mixer: Master mute",
    "Mixer: Master balance left", "Mixer: Master volume up", "Mixer: Master volume down",
    "Mixer: Master balance right", "Mixer: Previous channel", "Mixer: Next channel"};
const std::vector<std::string> midi_walk = {
    "MIDI: Show information", "MIDI: Menu", "MIDI: Stop", "MIDI: Pause", "MIDI: Play",
    "MIDI: Rewind", "MIDI: Fast forward", "MIDI: Volume down", "MIDI: Volume up"};
const std::vector<std::string> wave_walk = {
    "Deck 1: Menu", "Deck 1: Show information", "Deck 2: Menu", "Deck 2: Show information",
    "Deck 2: Sync record", "Deck 2: Recording volume", "Deck 1: Rewind", "Deck 1: Fast forward",
    "Wave: Volume down", "Wave: Volume up", "Wave: Switch deck", "Deck 2: Record",
    "Deck 1: Stop", "Deck 1: Play"};
const std::vector<std::string> cd_walk = {
    "CD: Edit", "CD: Program", "CD: Random", "CD: Repeat", "CD: Previous track", "CD: Next track",
    "CD: Rewind", "CD: Fast forward", "CD: Volume down", "CD: Volume up", "CD: Eject", "CD: Stop",
    "CD: Pause", "CD: Play"};

std::string text_of(HWND w) {
  char text[128];
  GetWindowTextA(w, text, sizeof text);
  return text;
}

std::string focused() { return text_of(GetFocus()); }

std::vector<std::string> expected_walk(bool midi, bool wave, bool cd) {
  std::vector<std::string> all = mixer_walk;
  if (midi) all.insert(all.end(), midi_walk.begin(), midi_walk.end());
  if (wave) all.insert(all.end(), wave_walk.begin(), wave_walk.end());
  if (cd) all.insert(all.end(), cd_walk.begin(), cd_walk.end());
  all.push_back("Close");
  return all;
}

// Tab (or Shift+Tab) once round the face from where the focus is, collecting the names met.
std::vector<std::string> walk_round(Headless& h, std::size_t steps, unsigned modifiers = 0) {
  std::vector<std::string> met{focused()};
  for (std::size_t i = 1; i < steps; ++i) {
    h.key(VK_TAB, modifiers);
    met.push_back(focused());
  }
  return met;
}

// Moves the focus to the button of that name with Tab, as a person would.
void tab_to(Headless& h, const std::string& name) {
  for (int i = 0; i < 80 && focused() != name; ++i) h.key(VK_TAB);
  ASSERT_EQ(focused(), name);
}

struct Panels {
  bool midi, wave, cd;
};

class Walk : public ::testing::TestWithParam<Panels> {};

TEST_P(Walk, TabAndShiftTabMeetEveryButtonOfTheShownPanelsInOrder) {
  const Panels p = GetParam();
  Headless h;
  h.set_setting("Kelvo", "MidiOn", p.midi ? "YES" : "NO");
  h.set_setting("Kelvo", "WaveOn", p.wave ? "YES" : "NO");
  h.set_setting("Kelvo", "CDAudioOn", p.cd ? "YES" : "NO");
  ASSERT_TRUE(h.start());
  h.pump();
  const auto want = expected_walk(p.midi, p.wave, p.cd);
  // The window starts on the first button; Tab goes round and comes back to it.
  EXPECT_EQ(walk_round(h, want.size() + 1), [&] { auto w = want; w.push_back(want.front()); return w; }());
  std::vector<std::string> back(want.rbegin(), want.rend());
  back.insert(back.begin(), want.front());
  EXPECT_EQ(walk_round(h, want.size() + 1, FSHIFT), back);
}

INSTANTIATE_TEST_SUITE_P(Panels, Walk,
                         ::testing::Values(Panels{true, true, true}, Panels{false, false, false},
                                           Panels{true, false, false}, Panels{false, true, false},
                                           Panels{false, false, true}, Panels{true, true, false},
                                           Panels{false, true, true}, Panels{true, false, true}));

TEST(Walk, APanelSwitchedOnAgainTakesItsPlaceInTheWalk) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "CD panel on");
  h.key(VK_SPACE);  // off
  EXPECT_EQ(walk_round(h, 2), (std::vector<std::string>{"CD panel on", "Mixer: Master mute"}));
  tab_to(h, "CD panel on");
  h.key(VK_RETURN);  // on again: its buttons come before Close, not after
  h.key(VK_TAB, FSHIFT);
  EXPECT_EQ(focused(), "Wave panel on");
  tab_to(h, "Close");
  h.key(VK_TAB, FSHIFT);
  EXPECT_EQ(focused(), "CD: Play");
}

TEST(Walk, TheArrowsGoRoundThePanelOfTheFocus) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "CD: Play");
  h.key(VK_RIGHT);
  EXPECT_EQ(focused(), "CD: Edit");  // round to the CD panel's first
  h.key(VK_LEFT);
  h.key(VK_UP);
  EXPECT_EQ(focused(), "CD: Pause");
}

TEST(Keys, SpaceAndEnterPressTheButtonWithTheFocus) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "Mixer: Wave channel");  // a stand-in: what a click on the channel's label does
  h.key(VK_SPACE);
  EXPECT_EQ(console().mixer.selected, mixer::wave);
  tab_to(h, "CD panel on");
  const RECT before = h.window_rect();
  h.key(VK_RETURN);
  EXPECT_EQ(console().shell.panels.cd, 0);
  EXPECT_EQ(h.window_rect().bottom - before.bottom, -130);
  // Down and up are the press and the click: nothing acts before the key comes up.
  platform::key_event(h.window(), WM_KEYDOWN, VK_SPACE);
  h.pump();
  EXPECT_EQ(console().shell.panels.cd, 0);
  platform::key_event(h.window(), WM_KEYUP, VK_SPACE);
  h.pump();
  EXPECT_EQ(console().shell.panels.cd, 1);
}

TEST(Keys, AHeldKeyRepeatsAHeldButtonOncePerTickUntilItComesUp) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "CD: Volume down");
  const mixer::Channel& cd = console().mixer.channels[mixer::cd];
  const unsigned start = cd.value_left;
  platform::key_event(h.window(), WM_KEYDOWN, VK_SPACE);
  h.pump();
  for (int i = 0; i < 8; ++i) {  // the key's own repeats while it is held change nothing
    h.advance(125);
    platform::key_event(h.window(), WM_KEYDOWN, VK_SPACE);
    h.pump();
  }
  platform::key_event(h.window(), WM_KEYUP, VK_SPACE);
  h.pump();
  const unsigned steps = (start - cd.value_left) / cd.step_left;
  EXPECT_NEAR(steps, 4, 1);
  h.advance(1000);
  EXPECT_EQ((start - cd.value_left) / cd.step_left, steps);  // released: no more
}

TEST(Keys, TabWhileAKeyHoldsAButtonReleasesItWithoutAClick) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "CD panel on");
  platform::key_event(h.window(), WM_KEYDOWN, VK_SPACE);
  h.pump();
  h.key(VK_TAB);
  platform::key_event(h.window(), WM_KEYUP, VK_SPACE);
  h.pump();
  EXPECT_EQ(console().shell.panels.cd, 1);
  EXPECT_EQ(focused(), "Mixer: Master mute");
}

struct MenuCase {
  const char* focus;
  int key;
  unsigned modifiers;
  int first_item;  // the opened menu's first item
};

TEST(Keys, ShiftF10TheMenuKeyAndTheSlotsOpenTheMenuOfTheDeckWithTheFocus) {
  const MenuCase cases[] = {
      {"Deck 1: Menu", VK_SPACE, 0, cmd::deck1_open},
      {"Deck 2: Menu", VK_RETURN, 0, cmd::deck2_new},
      {"Deck 1: Show information", VK_F10, FSHIFT, cmd::deck1_open},
      {"Deck 2: Show information", VK_APPS, 0, cmd::deck2_new},
      {"Deck 2: Record", VK_F10, FSHIFT, cmd::deck2_new},
      {"Deck 1: Play", VK_APPS, 0, cmd::deck1_open},  // the transport: the current deck's
      {"MIDI: Play", VK_F10, FSHIFT, cmd::midi_open},
      {"MIDI: Menu", VK_SPACE, 0, cmd::midi_open},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.focus);
    Headless h;
    ASSERT_TRUE(h.start());
    h.pump();
    tab_to(h, c.focus);
    h.key(c.key, c.modifiers);
    ASSERT_EQ(h.backend().menus_shown.size(), 1u);
    EXPECT_EQ(h.backend().menus_shown[0].items.at(0).id, c.first_item);
  }
  // Where no deck has the focus nothing opens, and a right click still opens nothing.
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "CD: Play");
  h.key(VK_F10, FSHIFT);
  platform::mouse_event(h.window(), WM_RBUTTONDOWN, 150, 159 + 60);
  platform::mouse_event(h.window(), WM_RBUTTONUP, 150, 159 + 60);
  h.pump();
  EXPECT_TRUE(h.backend().menus_shown.empty());
}

TEST(Keys, AltF4StillClosesWithAButtonFocused) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "CD: Play");
  h.key(VK_F4, FALT);
  EXPECT_TRUE(h.quit());
}

TEST(Keys, AFileIsOpenedAndPlayedFromTheKeyboardAlone) {
  Headless h;
  mci::close_all();
  audio::use_manual_device(44100, 2);
  const std::string path = (h.settings_folder() / "tone.wav").string();
  write_level_wav(path, 2000);
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "Deck 1: Menu");
  h.backend().menu_answers.push_back(cmd::deck1_open);
  h.backend().file_answers.push_back(path);
  h.key(VK_SPACE);
  h.pump();
  EXPECT_STREQ(console().decks.deck1.path.data(), path.c_str());
  tab_to(h, "Deck 1: Play");
  h.key(VK_RETURN);
  h.advance(500);
  EXPECT_EQ(console().decks.deck1.state, 1);
  tab_to(h, "Deck 1: Stop");
  h.key(VK_SPACE);
  EXPECT_EQ(console().decks.deck1.state, 0);
  mci::close_all();
  audio::engine().shutdown();
}

// ---- the focus mark ------------------------------------------------------------------------------
// True when the edge of `r` (client coordinates) is the dotted mark.
bool marked(const Headless& h, QRect r) {
  for (int x = r.left(); x <= r.right(); ++x)
    for (int y : {r.top(), r.bottom()})
      if (h.pixel(x, y) != ((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u)) return false;
  return true;
}

TEST(FocusMark, DrawnOnlyOnceTheKeyboardMovesTheFocusAndOnlyOnTheFocusedButton) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  const QImage untouched = h.framebuffer().copy();
  // The first button has the focus, unmarked; a click moves it, still unmarked.
  EXPECT_EQ(focused(), "Minimize");
  h.click(390 + 10, 270 + 93 + 10);  // CD: Stop
  h.pump();
  EXPECT_EQ(focused(), "CD: Stop");
  EXPECT_EQ(h.framebuffer(), untouched);
  // Tab: the mark on the next button (CD: Pause, 52 x 27 at 441, 363), two pixels inside.
  h.key(VK_TAB);
  h.pump();
  EXPECT_EQ(focused(), "CD: Pause");
  EXPECT_TRUE(marked(h, QRect(441 + 2, 363 + 2, 52 - 4, 27 - 4)));
  // Everywhere else the face is as it was.
  QImage now = h.framebuffer().copy();
  for (int y = 363 + 2; y < 363 + 25; ++y)
    for (int x = 441 + 2; x < 441 + 50; ++x) now.setPixel(x, y, untouched.pixel(x, y));
  EXPECT_EQ(now, untouched);
  // A stand-in shows its mark over the hot spot, and takes it away when the focus moves on.
  tab_to(h, "Deck 1: Show information");
  h.pump();
  EXPECT_TRUE(marked(h, QRect(48 + 2, 159 + 45 + 2, 126 - 4, 43 - 4)));
  EXPECT_FALSE(marked(h, QRect(441 + 2, 363 + 2, 52 - 4, 27 - 4)));
  h.key(VK_TAB);
  h.pump();
  const QRect display(48, 159 + 45, 126, 43);
  EXPECT_EQ(h.framebuffer().copy(display), untouched.copy(display));
}

TEST(FocusMark, StaysOnAStandInWhileTheDisplayBeneathIsDrawnAgain) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  tab_to(h, "MIDI: Show information");
  h.pump();
  const QRect mark(38 + 2, 109 + 5 + 2, 242 - 4, 43 - 4);
  ASSERT_TRUE(marked(h, mark));
  h.key(VK_SPACE);  // the display switches to the other picture, drawn whole
  h.pump();
  EXPECT_TRUE(marked(h, mark));
}

// ---- names ------------------------------------------------------------------------------------------
TEST(Names, EveryButtonAndStandInHasAUniqueName) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  std::set<std::string> seen;
  int buttons = 0;
  for (HWND w : platform::child_windows(h.window())) {
    if (platform::window_class(w) != "BUTTON") continue;
    const std::string name = text_of(w);
    EXPECT_FALSE(name.empty()) << GetDlgCtrlID(w);
    EXPECT_TRUE(seen.insert(name).second) << name;
    if (!(platform::window_ex_style(w) & WS_EX_TRANSPARENT)) ++buttons;
  }
  EXPECT_EQ(buttons, 44);
  EXPECT_EQ(seen.size(), 44u + 12u);
}

}  // namespace
