// A signal that ends the session (a logout, Ctrl+C, a closed terminal) ends the console as its
// close button does: the settings are written, the window goes, and the exit code is 0.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/layer.h"
#include "shell/console.h"
#include "support/headless.h"

namespace {

class EndSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndSignal, EndsTheConsoleAsItsCloseDoes) {
  Headless h;
  h.set_setting("Kelvo", "MidiOn", "no");
  ASSERT_TRUE(h.start());
  ::signal(GetParam(), SIG_DFL);  // as a program started from a terminal has it
  platform::watch_end_signals();
  console().shell.panels.cd = 0;  // switched off while it ran
  ASSERT_EQ(raise(GetParam()), 0);
  EXPECT_TRUE(IsWindow(h.window())) << "the handler does nothing but note the signal";
  h.pump();
  int code = -1;
  ASSERT_TRUE(h.quit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(h.window()));
  EXPECT_EQ(h.setting("Kelvo", "CDAudioOn"), "NO");
  EXPECT_EQ(h.setting("Kelvo", "WaveOn"), "YES");
  EXPECT_EQ(h.setting("Kelvo", "MidiOn"), "NO");
  EXPECT_EQ(h.setting("Sound3D", "Depth"), "4");
  EXPECT_TRUE(h.backend().message_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
