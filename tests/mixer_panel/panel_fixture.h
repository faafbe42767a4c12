// A started console, and what its mixer panel shows: meters segment by segment, lamps, labels
// and the balance marker.
#pragma once

#include <gtest/gtest.h>

#include "mixer/mixer_state.h"
#include "support/headless.h"

class MixerPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.start());
    h.pump();
  }

  // Clicks the middle of a child button of the mixer panel, or presses and releases it.
  void click_button(int command);
  void press_button(int command);
  void release_button(int command);

  // The channel's bars show `lit_left` and `lit_right` lit segments (lit while unmuted, muted
  // while muted) under the dark ones. A mono channel has only the left bar.
  ::testing::AssertionResult meter_shows(int channel, int lit_left, int lit_right,
                                         bool muted = false) const;
  // A lamp of the panel-switch column at client y, lit or dark.
  ::testing::AssertionResult lamp_shows(int y, bool lit) const;
  // The balance marker stands at client x (and nowhere else in the window).
  ::testing::AssertionResult marker_at(int x) const;

  const mixer::Channel& channel(int index) const;

  Headless h;
};
