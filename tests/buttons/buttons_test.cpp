// Child buttons and their faces, held buttons against the tick, hot spots and the cursor,
// and re-laying the buttons after a panel switch.
#include <gtest/gtest.h>

#include "mixer/mixer_state.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"
#include "ui/buttons.h"
#include "ui/panels.h"

namespace {

// The centre of a child button, in client coordinates.
POINT centre(HWND console_window, HWND button) {
  RECT r;
  GetWindowRect(button, &r);
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(console_window, &p);
  return p;
}

HWND button(int command) {
  auto& b = console().ui.buttons;
  if (b.minimize.command == command) return b.minimize.window;
  if (b.close.command == command) return b.close.window;
  for (const auto& r : b.mixer) if (r.command == command) return r.window;
  for (const auto& r : b.midi) if (r.command == command) return r.window;
  for (const auto& r : b.wave) if (r.command == command) return r.window;
  for (const auto& r : b.cd) if (r.command == command) return r.window;
  return nullptr;
}

// How many volume steps a channel has moved since `before` (its left value then).
unsigned steps_since(unsigned before, int channel) {
  const mixer::Channel& c = console().mixer.channels[channel];
  unsigned now = c.value_left;
  return (now > before ? now - before : before - now) / c.step_left;
}

unsigned left_value(int channel) { return console().mixer.channels[channel].value_left; }

int live_buttons() {
  auto& b = console().ui.buttons;
  int n = 0;
  auto count = [&](const ui::ButtonRow& r) { n += r.window && IsWindow(r.window) ? 1 : 0; };
  count(b.minimize);
  count(b.close);
  for (const auto& r : b.mixer) count(r);
  for (const auto& r : b.midi) count(r);
  for (const auto& r : b.wave) count(r);
  for (const auto& r : b.cd) count(r);
  return n;
}

TEST(Buttons, AllPanelsOnCreatesEveryButtonWithTheThreeDLayout) {
  Headless h;
  ASSERT_TRUE(h.start());
  EXPECT_EQ(live_buttons(), 2 + 11 + 7 + 10 + 14);
  // With the 3D switch the panel switches sit 18 pixels apart below it.
  POINT cd = centre(h.window(), button(cmd::cd_panel));
  EXPECT_EQ(cd.y, 68 + 7);
  EXPECT_NE(button(cmd::mixer_3d), nullptr);
  POINT close = centre(h.window(), button(cmd::close));
  EXPECT_EQ(close.y, 400 - 25 + 7);
}

TEST(Buttons, PressShowsTheDownFaceAndReleaseTheUpFace) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.pump();
  // CD stop: 51 x 27 at (390, CD top + 93), faces 104 / 105.
  int x = 390, y = 270 + 93;
  EXPECT_TRUE(h.shows_face(104, x, y));
  h.press(x + 10, y + 10);
  EXPECT_TRUE(h.shows_face(105, x, y));
  h.move(x - 30, y + 10);  // off the button while held: drawn released
  EXPECT_TRUE(h.shows_face(104, x, y));
  h.move(x + 5, y + 5);  // back on it
  EXPECT_TRUE(h.shows_face(105, x, y));
  h.release(x + 5, y + 5);
  EXPECT_TRUE(h.shows_face(104, x, y));
}

TEST(HeldButtons, AHoldOfOneSecondActsFourTimesGiveOrTakeOne) {
  Headless h;
  ASSERT_TRUE(h.start());
  POINT p = centre(h.window(), button(cmd::cd_volume_down));
  unsigned before = left_value(mixer::cd);
  h.advance(100);  // the press falls between two ticks
  h.press(p.x, p.y);
  h.advance(1000);
  h.release(p.x, p.y);
  EXPECT_NEAR(steps_since(before, mixer::cd), 4u, 1u);
  unsigned after = left_value(mixer::cd);
  h.advance(1000);  // released: no more steps
  EXPECT_EQ(left_value(mixer::cd), after);
  EXPECT_EQ(console().ui.held_command, cmd::cd_volume_down);
}

TEST(HeldButtons, AClickBetweenTwoTicksDoesNothing) {
  Headless h;
  ASSERT_TRUE(h.start());
  POINT p = centre(h.window(), button(cmd::cd_volume_down));
  unsigned before = left_value(mixer::cd);
  h.advance(260);  // just after a tick
  h.press(p.x, p.y);
  h.advance(200);
  h.release(p.x, p.y);
  h.advance(1000);
  EXPECT_EQ(left_value(mixer::cd), before);
}

TEST(HeldButtons, DraggingOffOrAnotherButtonStopsTheRepeat) {
  Headless h;
  ASSERT_TRUE(h.start());
  POINT p = centre(h.window(), button(cmd::wave_volume_down));
  h.press(p.x, p.y);
  h.advance(500);
  EXPECT_EQ(console().ui.repeat, 1);
  h.move(p.x, p.y - 40);  // off the button
  EXPECT_EQ(console().ui.repeat, 0);
  unsigned value = left_value(mixer::wave);
  h.advance(1000);
  EXPECT_EQ(left_value(mixer::wave), value);
  h.release(p.x, p.y - 40);

  // Held again, then a second button is pressed (a second pointer): the repeat stops.
  h.press(p.x, p.y);
  h.advance(300);
  EXPECT_EQ(console().ui.repeat, 1);
  PostMessageA(button(cmd::cd_stop), WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
  h.pump();
  EXPECT_EQ(console().ui.repeat, 0);
}

struct HitCase {
  int cd, wave, midi;
  int x, y;
  int command;  // 0: no hit
  int parameter;
};

class HotSpots : public ::testing::TestWithParam<HitCase> {};

TEST_P(HotSpots, AnswerInsideTheirStrictEdgesOnShownPanels) {
  const HitCase& c = GetParam();
  Headless h;
  console().shell.panels = {c.cd, c.wave, c.midi};
  ui::compute_panel_tops();
  ui::Hit hit{0, 0};
  bool answered = ui::hit_test(c.x, c.y, &hit);
  EXPECT_EQ(answered, c.command != 0);
  if (c.command) {
    EXPECT_EQ(hit.command, c.command);
    EXPECT_EQ(hit.parameter, c.parameter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HotSpots,
    ::testing::Values(
        // Deck 1's menu slot at (134, 39) 38 x 4 on the wave panel (top 159).
        HitCase{1, 1, 1, 135, 199, cmd::deck1_menu, 0}, HitCase{1, 1, 1, 171, 201, cmd::deck1_menu, 0},
        HitCase{1, 1, 1, 134, 200, 0, 0}, HitCase{1, 1, 1, 172, 200, 0, 0},  // left and right edges
        HitCase{1, 1, 1, 150, 198, 0, 0}, HitCase{1, 1, 1, 150, 202, 0, 0},  // top and bottom edges
        // The wave panel hidden: nothing answers where it was.
        HitCase{1, 0, 1, 150, 200, 0, 0},
        // The mixer's channel labels give the channel as the parameter.
        HitCase{0, 0, 0, 60, 50, cmd::channel_select, 0}, HitCase{0, 0, 0, 250, 99, cmd::channel_select, 5},
        HitCase{0, 0, 0, 55, 50, 0, 0},
        // The MIDI display moves with nothing above it but the mixer.
        HitCase{1, 1, 1, 100, 109 + 20, cmd::midi_information, 0},
        HitCase{1, 1, 0, 100, 109 + 20, 0, 0},
        // With MIDI off, deck 2's display is 50 pixels higher.
        HitCase{1, 1, 0, 200, 109 + 60, cmd::deck2_information, 0},
        HitCase{1, 1, 1, 200, 109 + 60, 0, 0}));

TEST(HotSpots, AClickOnABorderDragsTheWindowAndInsideOpensTheMenu) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.click(134, 200);  // the slot's left edge
  EXPECT_EQ(h.backend().drags.size(), 1u);
  EXPECT_TRUE(h.backend().menus_shown.empty());
  h.click(150, 200);
  EXPECT_EQ(h.backend().drags.size(), 1u);
  EXPECT_EQ(h.backend().menus_shown.size(), 1u);
}

TEST(HotSpots, TheCursorIsTheHandOverAHotSpotOnly) {
  Headless h;
  ASSERT_TRUE(h.start());
  EXPECT_EQ(platform::cursor_id(h.window()), 32512);
  h.move(60, 50);  // master channel label
  EXPECT_EQ(platform::cursor_id(h.window()), 275);
  h.move(70, 60);
  EXPECT_EQ(platform::cursor_id(h.window()), 275);
  h.move(60, 10);  // the panel background
  EXPECT_EQ(platform::cursor_id(h.window()), 32512);
}

TEST(Relay, SwitchingTheCdPanelDestroysMovesAndCreatesButtons) {
  Headless h;
  ASSERT_TRUE(h.start());
  ASSERT_EQ(live_buttons(), 44);
  console().shell.panels.cd = 0;
  ui::compute_panel_tops();
  EXPECT_TRUE(ui::relay_child_buttons());
  EXPECT_EQ(live_buttons(), 30);
  for (const auto& r : console().ui.buttons.cd) EXPECT_EQ(r.window, nullptr);
  EXPECT_EQ(centre(h.window(), button(cmd::close)).y, 270 - 25 + 7);

  console().shell.panels.wave = 0;
  console().shell.panels.cd = 1;
  ui::compute_panel_tops();
  EXPECT_TRUE(ui::relay_child_buttons());
  EXPECT_EQ(live_buttons(), 34);
  // The CD group is made anew at its new top, right under the MIDI panel.
  EXPECT_EQ(centre(h.window(), button(cmd::cd_play)).y, 159 + 93 + 13);
  EXPECT_EQ(centre(h.window(), button(cmd::close)).y, 289 - 25 + 7);
}

}  // namespace
