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
#include "support/mci_fixture.h"

// Sample `i` (from the track's start) of channel `c` of track `t`: a tone of its own per track
// and channel, exactly representable in 16 bits.
inline std::int16_t cd_sample(int t, std::int64_t i, int c) {
  return static_cast<std::int16_t>(
      std::lround(9000.0 * std::sin(0.003 * static_cast<double>(i) * (t + 1) * (c + 2)) + 500 * t - 300 * c));
}

struct ImageTrack {
  int sectors;
  bool audio = true;
};

class CdFixture : public MciFixture {
 public:
  static constexpr int sector_frames = 588;

  // Starts again with the audio device at another rate, keeping the folder.
  void start(int rate) { start_devices(rate); }

  // Writes name.bin and name.cue; returns the sheet's path.
  std::string make_image(const std::string& name, const std::vector<ImageTrack>& tracks) {
    const std::string bin = path(name + ".bin");
    std::ofstream data(bin, std::ios::binary);
    std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
    int at = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      char line[128];
      std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %02d:%02d:%02d\n", t + 1,
                    tracks[t].audio ? "AUDIO" : "MODE1/2352", at / 4500, at / 75 % 60, at % 75);
      cue += line;
      std::vector<std::int16_t> sector(sector_frames * 2);
      for (int s = 0; s < tracks[t].sectors; ++s) {
        for (int f = 0; f < sector_frames; ++f)
          for (int c = 0; c < 2; ++c)
            sector[f * 2 + c] = cd_sample(static_cast<int>(t + 1), std::int64_t{s} * sector_frames + f, c);
        // Little-endian on disc, as on this machine.
        data.write(reinterpret_cast<const char*>(sector.data()), static_cast<std::streamsize>(sector.size() * 2));
      }
      at += tracks[t].sectors;
    }
    const std::string sheet = path(name + ".cue");
    std::ofstream(sheet) << cue;
    return sheet;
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
