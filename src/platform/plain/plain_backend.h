// The backend of command-line tools: the real clock, no display; message boxes go to standard
// error and take their first button.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/layer.h"

namespace platform {

class PlainBackend : public Backend {
 public:
  std::uint32_t now_ms() override;
  void wait_until(std::uint32_t deadline_ms) override;
  void wake() override;
  int screen_width() override { return 1024; }
  int screen_height() override { return 768; }
  int message_box(HWND owner, const std::string& text, const std::string& caption,
                  UINT type) override;
  int track_popup_menu(const PopupMenu&) override { return 0; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_pending_ = false;
};

}  // namespace platform
