// The CD audio device on a disc image of tones made here (BIN/CUE), named by the "CD"
// setting, on the manual audio device: notices read off the queue, and what the engine played.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/win32.h"
#include "support/cd_image.h"
#include "support/mci_fixture.h"

class CdFixture : public MciFixture {
 public:
  static constexpr int sector_frames = cd_sector_frames;

  // Starts again with the audio device at another rate, keeping the folder.
  void start(int rate) { start_devices(rate); }

  // Writes name.bin and name.cue; returns the sheet's path.
  std::string make_image(const std::string& name, const std::vector<ImageTrack>& tracks) {
    return write_cd_image(folder_.string(), name, tracks);
  }

  void use_disc(const std::string& sheet) { WritePrivateProfileStringA("Devices", "CD", sheet.c_str(), "kelvox.ini"); }

  using MciFixture::status;
  std::string status(const std::string& item) { return status("cdaudio", item); }
  // A status item as the console reads it: the packed number.
  DWORD status_value(DWORD item, DWORD flags = 0, DWORD track = 0) {
    MCI_STATUS_PARMS p{};
    p.dwItem = item;
    p.dwTrack = track;
    EXPECT_EQ(mciSendCommandA(id(), MCI_STATUS, MCI_STATUS_ITEM | flags, reinterpret_cast<DWORD_PTR>(&p)), 0u);
    return static_cast<DWORD>(p.dwReturn);
  }
  MCIDEVICEID id() { return mciGetDeviceIDA("cdaudio"); }
  LPARAM lid() { return static_cast<LPARAM>(id()); }

};
