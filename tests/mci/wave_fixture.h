// A waveaudio device on the manual audio device: virtual time, sound files made here with
// libsndfile, the notices that reach a callback window, and what the engine played.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/mci/driver.h"
#include "platform/win32.h"
#include "support/mci_fixture.h"

// Sample `i` of channel `c` of the test signals: distinct per channel, exactly representable
// in 16 bits.
inline short test_sample(std::int64_t i, int c) {
  return static_cast<short>(std::lround(12000.0 * std::sin(0.01 * static_cast<double>(i) * (c + 1)) + 97 * c));
}

class WaveFixture : public MciFixture {
 public:
  static constexpr int rate = 44100;

  void SetUp() override {
    MciFixture::SetUp();
    mci::set_recording_folder((folder_ / "recordings").string());
  }

  void TearDown() override {
    mci::close_all();
    mci::set_recording_folder("");
    MciFixture::TearDown();
  }

  // A file of `frames` frames of the test signal.
  std::string make_wav(const std::string& name, int file_rate, int channels, std::int64_t frames,
                       int subformat = SF_FORMAT_PCM_16, int major = SF_FORMAT_WAV) {
    SF_INFO info{};
    info.samplerate = file_rate;
    info.channels = channels;
    info.format = major | subformat;
    const std::string p = path(name);
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> block(static_cast<std::size_t>(channels) * 4096);
    for (std::int64_t done = 0; done < frames;) {
      const std::int64_t n = std::min<std::int64_t>(4096, frames - done);
      for (std::int64_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) block[static_cast<std::size_t>(i * channels + c)] = test_sample(done + i, c);
      sf_writef_short(f, block.data(), n);
      done += n;
    }
    sf_close(f);
    return p;
  }

  // The frames of a WAV file as 16-bit samples (interleaved), and its header.
  static std::vector<short> read_wav(const std::string& p, SF_INFO* info_out = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> data(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(f, data.data(), info.frames);
    sf_close(f);
    if (info_out) *info_out = info;
    return data;
  }

};
