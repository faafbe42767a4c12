// Start-up, the console window's size and place, dispatch and the orderly shutdown.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/layer.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"

namespace {

// One case of the panel switches: the three setting values to write (null writes none) and the
// client height, wave top and CD top expected from them.
struct Layout {
  const char* cd;
  const char* wave;
  const char* midi;
  int client_height;
  int wave_top;
  int cd_top;
};

class PanelLayout : public ::testing::TestWithParam<Layout> {};

// The client is always 577 wide, and the frame adds 2 to both sides' lengths. All panels on gives
// a 402-high window at ((1280 - 579) / 2, (1024 - 402) / 2) = (350, 311).
TEST_P(PanelLayout, WindowIsSizedToTheShownPanelsAndCentred) {
  const Layout& l = GetParam();
  Headless h;
  h.backend().set_screen(1280, 1024);
  if (l.cd) h.set_setting("Kelvo", "CDAudioOn", l.cd);
  if (l.wave) h.set_setting("Kelvo", "WaveOn", l.wave);
  if (l.midi) h.set_setting("Kelvo", "MidiOn", l.midi);
  ASSERT_TRUE(h.start());
  RECT r = h.window_rect();
  EXPECT_EQ(r.right - r.left, 579);
  EXPECT_EQ(r.bottom - r.top, l.client_height + 2);
  EXPECT_EQ(r.left, (1280 - 579) / 2);
  EXPECT_EQ(r.top, (1024 - l.client_height - 2) / 2);
  EXPECT_EQ(console().ui.tops.wave, l.wave_top);
  EXPECT_EQ(console().ui.tops.cd, l.cd_top);
  EXPECT_EQ(console().ui.tops.foot, l.client_height);
  EXPECT_EQ(h.framebuffer().height(), l.client_height);
  EXPECT_EQ(h.framebuffer().width(), 577);
}

// All on puts wave at 159, CD at 270 and the foot at 400; MIDI off lifts all three by 50; all off
// leaves every top at 109. The last case expects the same as YES, YES, NO, so spaces around YES
// still count as on and an empty value as off.
INSTANTIATE_TEST_SUITE_P(
    Switches, PanelLayout,
    ::testing::Values(Layout{nullptr, nullptr, nullptr, 400, 159, 270},  // no settings file
                      Layout{"YES", "YES", "YES", 400, 159, 270},
                      Layout{"yes", "Yes", "yEs", 400, 159, 270},  // read upper-cased
                      Layout{"NO", "NO", "NO", 109, 109, 109},
                      Layout{"YES", "YES", "NO", 350, 109, 220},
                      Layout{"Y", "1", "ON", 109, 109, 109},  // only exactly YES is on
                      Layout{" YES", "YES ", "", 350, 109, 220}));

TEST(Startup, TheWindowIsTheConsoleClassAndCaptionless) {
  Headless h;
  ASSERT_TRUE(h.start());
  EXPECT_EQ(platform::window_title(h.window()), "Sound Player");
  // WS_VISIBLE is masked out here because visibility is checked on its own below.
  EXPECT_EQ(platform::window_style(h.window()) & ~WS_VISIBLE, 0x808A0000u);
  EXPECT_TRUE(IsWindowVisible(h.window()));
  EXPECT_NE(console().shell.tick_timer, 0u);
}

// With nothing playing, no button held and no drive, the tick stops and nothing is left to wake
// the console; anything that reaches its window sets it going for another look.
TEST(Tick, SleepsWithNothingToFollowAndWakesOnAMessage) {
  Headless h;
  ASSERT_TRUE(h.start());
  // 300 virtual ms with nothing to follow lets the tick stop itself; UINT32_MAX from
  // next_timer_due means no timer remains at all.
  h.advance(300);
  EXPECT_EQ(console().shell.tick_timer, 0u);
  EXPECT_EQ(platform::next_timer_due(), UINT32_MAX);
  h.move(10, 10);
  EXPECT_NE(console().shell.tick_timer, 0u);
  h.advance(300);
  EXPECT_EQ(console().shell.tick_timer, 0u);
}

TEST(Startup, OffCentreOnASmallScreenUsesSignedDivision) {
  Headless h;
  h.backend().set_screen(500, 300);
  ASSERT_TRUE(h.start());
  RECT r = h.window_rect();
  EXPECT_EQ(r.left, (500 - 579) / 2);  // -39: C++ division truncates as the console expects
  EXPECT_EQ(r.top, (300 - 402) / 2);   // -51
}

// WaveOn starts off from the file and CD is cleared in memory, so what is written back comes from
// the live switches: CD and wave NO, MIDI YES, and both Sound3D values 4.
TEST(Shutdown, ClosingWritesThePanelSwitchesAndLevelsAndQuitsWithZero) {
  Headless h;
  h.set_setting("Kelvo", "WaveOn", "no");
  ASSERT_TRUE(h.start());
  console().shell.panels.cd = 0;  // as the mixer panel's switch would leave it
  PostMessageA(h.window(), WM_CLOSE, 0, 0);
  h.pump();
  int code = -1;
  ASSERT_TRUE(h.quit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(h.window()));
  EXPECT_EQ(h.setting("Kelvo", "CDAudioOn"), "NO");
  EXPECT_EQ(h.setting("Kelvo", "WaveOn"), "NO");
  EXPECT_EQ(h.setting("Kelvo", "MidiOn"), "YES");
  EXPECT_EQ(h.setting("Sound3D", "Space"), "4");
  EXPECT_EQ(h.setting("Sound3D", "Depth"), "4");
}

// Each Headless deletes its own folder when destroyed, so the first run's kelvox.ini is read into
// memory and copied into the second instance's folder before it starts; with MIDI hidden the
// client is 350 high.
TEST(Shutdown, ThePanelSwitchedOffIsHiddenAtTheNextStart) {
  std::string saved;
  {
    Headless h;
    ASSERT_TRUE(h.start());
    console().shell.panels.midi = 0;
    SendMessageA(h.window(), WM_COMMAND, cmd::close, 0);
    ASSERT_TRUE(h.quit());
    std::ifstream in(h.settings_folder() / "kelvox.ini", std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  Headless again;
  std::ofstream(again.settings_folder() / "kelvox.ini", std::ios::binary) << saved;
  ASSERT_TRUE(again.start());
  EXPECT_EQ(again.framebuffer().height(), 350);
  EXPECT_EQ(console().shell.panels.midi, 0);
}

// quit stays false until Alt+F4; CDAudioOn is written as YES because nothing switched it off.
TEST(Shutdown, AltF4ClosesThroughWmCloseButOtherSystemKeysDoNothing) {
  Headless h;
  ASSERT_TRUE(h.start());
  h.key(VK_F4);  // F4 alone is no system key
  h.key('X', FALT);
  h.key(VK_F11, FALT);
  EXPECT_TRUE(IsWindow(h.window()));
  EXPECT_FALSE(h.quit());
  h.key(VK_F4, FALT);
  EXPECT_TRUE(h.quit());
  EXPECT_EQ(h.setting("Kelvo", "CDAudioOn"), "YES");
}

// Each of these ids and the unknown WM_USER message must return 0, and a further second of virtual
// time must bring no delayed effect such as a close.
TEST(Dispatch, ACommandWithoutARowHasNoEffect) {
  Headless h;
  ASSERT_TRUE(h.start());
  // A held button's id arriving as a click, and ids nobody knows.
  for (WPARAM id : {WPARAM(cmd::cd_volume_up), WPARAM(cmd::balance_left), WPARAM(4242), WPARAM(0)})
    EXPECT_EQ(SendMessageA(h.window(), WM_COMMAND, id, 0), 0);
  EXPECT_EQ(SendMessageA(h.window(), WM_USER + 7, 1, 2), 0);
  h.advance(1000);
  EXPECT_TRUE(IsWindow(h.window()));
  EXPECT_FALSE(h.quit());
}

TEST(Dispatch, TheMinimizeButtonMinimizesTheWindow) {
  Headless h;
  ASSERT_TRUE(h.start());
  SendMessageA(h.window(), WM_COMMAND, cmd::minimize, 0);
  ASSERT_EQ(h.backend().minimized.size(), 1u);
  EXPECT_EQ(h.backend().minimized[0], h.window());
  EXPECT_TRUE(IsIconic(h.window()));
}

// A folder where kelvox.ini should be cannot be read as a file, so start-up falls back to every
// panel on and a 400-high client.
TEST(Startup, AnUnreadableSettingsFileStartsWithAllPanelsOn) {
  Headless h;
  std::filesystem::create_directories(h.settings_folder() / "kelvox.ini");  // a folder, not a file
  ASSERT_TRUE(h.start());
  EXPECT_EQ(h.framebuffer().height(), 400);
}

}  // namespace
