// The backend of tests: a virtual clock that the test moves, a screen of a chosen size and
// depth, scripted answers for message boxes with a record of every box shown, and the
// framebuffers to inspect. Nothing is shown and nothing waits for real time.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/layer.h"

namespace platform {

class HeadlessBackend : public Backend {
 public:
  struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
  };
  struct DragRecord {
    HWND hwnd;
    POINT at;
  };

  std::uint32_t now_ms() override { return now_; }
  // A message loop that runs out of messages lets virtual time pass to its next timer.
  void wait_until(std::uint32_t deadline_ms) override;
  void wake() override {}
  int screen_width() override { return screen_width_; }
  int screen_height() override { return screen_height_; }
  int display_bits() override { return display_bits_; }
  void begin_window_drag(HWND hwnd, POINT at) override { drags.push_back({hwnd, at}); }
  void window_minimized(HWND hwnd) override { minimized.push_back(hwnd); }
  int message_box(HWND owner, const std::string& text, const std::string& caption,
                  UINT type) override;
  int track_popup_menu(const PopupMenu& menu) override;

  void set_screen(int width, int height) {
    screen_width_ = width;
    screen_height_ = height;
  }
  void set_display_bits(int bits) { display_bits_ = bits; }

  // Moves the clock on by `ms`, stopping at every timer's due time on the way: the clock
  // listeners run, then the due timers and every queued message are dispatched.
  void advance(std::uint32_t ms, const Dispatcher& dispatch);
  // Dispatches what is queued and due now, without moving the clock.
  void pump(const Dispatcher& dispatch);

  // Answers for the next message boxes, in order; with none left a box answers its first button.
  std::deque<int> message_box_answers;
  std::vector<MessageBoxRecord> message_boxes;
  std::vector<DragRecord> drags;
  // Items to pick in the next pop-up menus, in order (0 dismisses); with none left a menu is
  // dismissed. Every menu shown is kept, with its check marks and anchor.
  std::deque<int> menu_answers;
  std::vector<PopupMenu> menus_shown;
  std::vector<HWND> minimized;

 private:
  void move_clock(std::uint32_t to);
  std::uint32_t now_ = 1000;
  int screen_width_ = 1024;
  int screen_height_ = 768;
  int display_bits_ = 32;
};

// Installs a fresh headless backend (after platform::reset()) and returns it.
HeadlessBackend& install_headless_backend();

}  // namespace platform
