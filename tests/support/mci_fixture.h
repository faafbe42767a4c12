// A test of MCI devices on the manual audio device: virtual time, a temporary folder that is
// also the settings folder, and the notices that reach the callback window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/layer.h"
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

class MciFixture : public ::testing::Test {
 public:
  void SetUp() override { start_devices(44100); }

  // A fresh headless backend, no open device, the manual audio device at `rate` with every
  // gain at unity. The temporary folder is made once and kept across restarts.
  void start_devices(int rate) {
    rate_ = rate;
    backend_ = &platform::install_headless_backend();
    mci::close_all();
    output_ = audio::use_manual_device(rate, 2);
    for (int g = 0; g < audio::group_count; ++g)
      audio::engine().set_gain(static_cast<audio::Group>(g), 1.0f, 1.0f);
    if (folder_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-mci-XXXXXX").string();
      folder_ = mkdtemp(pattern.data());
    }
    platform::set_settings_folder(folder_.string());
  }

  void TearDown() override {
    mci::close_all();
    platform::set_settings_folder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Lets `ms` of virtual time pass; the notices are collected.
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
  long status_number(const std::string& alias, const std::string& item) {
    return std::stol(status(alias, item));
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  platform::HeadlessBackend* backend_ = nullptr;
  std::shared_ptr<audio::ManualDevice> output_;
  std::filesystem::path folder_;
  std::vector<Notice> notices;
  int rate_ = 44100;
};
