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

struct Notice {
  WPARAM code;
  LPARAM device;
  bool operator==(const Notice&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Notice& n) {
  return os << "{code " << n.code << ", device " << n.device << "}";
}

// Sample `i` of channel `c` of the test signals: distinct per channel, exactly representable
// in 16 bits.
inline short test_sample(std::int64_t i, int c) {
  return static_cast<short>(std::lround(12000.0 * std::sin(0.01 * static_cast<double>(i) * (c + 1)) + 97 * c));
}

class WaveFixture : public ::testing::Test {
 public:
  static constexpr int rate = 44100;

  void SetUp() override {
    backend_ = &platform::install_headless_backend();
    mci::close_all();
    output_ = audio::use_manual_device(rate, 2);
    for (int g = 0; g < audio::group_count; ++g) audio::engine().set_gain(static_cast<audio::Group>(g), 1.0f, 1.0f);
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-wave-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    mci::set_recording_folder((folder_ / "recordings").string());
  }

  void TearDown() override {
    mci::close_all();
    mci::set_recording_folder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Lets `ms` of virtual time pass; notices are collected.
  void advance(std::uint32_t ms) {
    backend_->advance(ms, [this](MSG& m) {
      if (m.message == MM_MCINOTIFY && m.hwnd == window()) notices.push_back({m.wParam, m.lParam});
    });
  }

  // The callback window: notices are read off the queue, so any handle will do.
  static HWND window() { return reinterpret_cast<HWND>(std::uintptr_t{0x5A5A}); }

  MCIERROR send(const std::string& command, std::string* reply = nullptr) {
    char buffer[256] = "";
    const MCIERROR e = mciSendStringA(command.c_str(), buffer, sizeof buffer, window());
    if (reply) *reply = buffer;
    return e;
  }
  std::string status(const std::string& alias, const std::string& item) {
    std::string reply;
    EXPECT_EQ(send("status " + alias + " " + item, &reply), 0u) << item;
    return reply;
  }
  long status_number(const std::string& alias, const std::string& item) { return std::stol(status(alias, item)); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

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

  platform::HeadlessBackend* backend_ = nullptr;
  std::shared_ptr<audio::ManualDevice> output_;
  std::filesystem::path folder_;
  std::vector<Notice> notices;
};
