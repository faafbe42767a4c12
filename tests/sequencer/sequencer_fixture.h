// The sequencer on the manual audio device: MIDI files written here, the small GM soundfont
// pinned through the settings, notices read off the queue, and what the engine played.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
#include "support/midi_writer.h"

class SequencerFixture : public MciFixture {
 public:
  static constexpr int rate = 44100;
  static constexpr const char* soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

  void SetUp() override {
    MciFixture::SetUp();
    WritePrivateProfileStringA("Devices", "SoundFont", soundfont, "kelvox.ini");
  }

  using MciFixture::status;
  std::string status(const std::string& item) { return status("mymidi", item); }
  long position() { return std::stol(status("position")); }

  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  MCIERROR open(const std::string& path) {
    const MCIERROR e = send("open \"" + path + "\" type sequencer alias mymidi");
    if (e == 0) {
      EXPECT_EQ(send("set mymidi time format milliseconds"), 0u);
    }
    return e;
  }
  LPARAM id() { return static_cast<LPARAM>(mciGetDeviceIDA("mymidi")); }

  // The loudest sample of the output between two times (ms from the start of what was taken).
  static float peak(const std::vector<float>& out, int from_ms, int to_ms) {
    float most = 0.0f;
    const std::size_t a = static_cast<std::size_t>(from_ms) * rate / 1000 * 2;
    const std::size_t b = std::min(out.size(), static_cast<std::size_t>(to_ms) * rate / 1000 * 2);
    for (std::size_t i = a; i < b; ++i) most = std::max(most, std::fabs(out[i]));
    return most;
  }

};
