// A process with the headless backend, an empty settings folder and a window that records the
// mixer's change notices, for tests of the mixer API and the software mixer without a console.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win32.h"
#include "support/headless.h"

class MixerFixture : public ::testing::Test {
 public:
  // The notices the probe window received: (mixer handle, control id).
  static std::vector<std::pair<WPARAM, LPARAM>>& notices();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Dispatches what is queued (the notices).
  void pump();
  // Opens device 0 with the probe window (or no window) as its callback.
  HMIXER open(bool with_window = true);

  // Reads or writes a control's values (one per channel given).
  MMRESULT get(HMIXER h, DWORD control, std::vector<DWORD>& values);
  MMRESULT set(HMIXER h, DWORD control, std::vector<DWORD> values);

  // A line's controls by component type: the ids of its volume, mute and loudness controls
  // (0 when it has none) and its channel count.
  struct LineControls {
    DWORD volume = 0, mute = 0, loudness = 0, channels = 0;
  };
  LineControls controls_of(HMIXER h, DWORD component);

  Headless* headless_ = nullptr;
  HWND probe_ = nullptr;
  std::vector<HMIXER> opened_;
};
