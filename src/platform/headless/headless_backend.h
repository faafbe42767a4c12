// The backend of tests: a virtual clock that the test moves, a screen of a chosen size and
// depth, scripted answers for message boxes with a record of every box shown, and the
// framebuffers to inspect. Nothing is shown and nothing waits for real time.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/layer.h"

namespace platform {

class DialogUser;  // platform/headless/dialog_user.h

class HeadlessBackend : public Backend, public dialogs::Presenter {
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
  // A test's desktop has a media session service: every description the program gives is kept.
  bool media_session_changed(const MediaSession& now) override {
    media_sessions.push_back(now);
    return true;
  }

  // A test plays the assistive tool: while `screen_reader` is set the layer reports names,
  // checks, focus and announcements, kept here in order.
  bool screen_reader = false;
  std::vector<std::pair<HWND, DWORD>> accessible_events;
  bool accessibility_active() override { return screen_reader; }
  void accessible_event(HWND hwnd, DWORD event) override { accessible_events.emplace_back(hwnd, event); }

  // Every area of a window's framebuffer the program reported drawn, in order.
  void framebuffer_changed(HWND hwnd, const RECT& area) override { framebuffer_changes.push_back({hwnd, area}); }
  std::vector<std::pair<HWND, RECT>> framebuffer_changes;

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
  std::vector<MediaSession> media_sessions;

  // ---- dialogs (dialog_user.cpp) ------------------------------------------------------------
  // What the user does in the next dialogs, one script per dialog in the order they open
  // (a dialog opened from a script takes the next one). A dialog still open when its script
  // returns, or with no script, is closed as its close button would.
  using DialogScript = std::function<void(DialogUser&)>;
  std::deque<DialogScript> dialog_scripts;
  struct DialogRecord {
    int template_id;
    std::string caption;
    HWND owner;
    bool left_open = false;  // its script returned (or there was none) with the dialog open
  };
  std::vector<DialogRecord> dialogs_shown;
  // Answers for the next plain open and save dialogs: a path (relative ones are in the folder
  // the dialog starts in), or "" to cancel; with none left a dialog is cancelled. Every
  // request is kept.
  std::deque<std::string> file_answers;
  std::vector<dialogs::FileRequest> file_requests;
  // What a script asked for that was not there (a missing control, a line past the end).
  std::vector<std::string> script_errors;

  void dialog_opened(HWND dialog) override;
  void dialog_closed(HWND dialog) override;
  bool dialog_idle(HWND dialog) override;
  bool choose_file(const dialogs::FileRequest& request, dialogs::FileAnswer* answer) override;
  // Lets `ms` of virtual time pass with `dialog` open, its timers and messages running;
  // returns early when the dialog ends.
  void advance_in_dialog(HWND dialog, std::uint32_t ms);

 private:
  std::set<HWND> scripted_;
  void move_clock(std::uint32_t to);
  std::uint32_t now_ = 1000;
  int screen_width_ = 1024;
  int screen_height_ = 768;
  int display_bits_ = 32;
};

// Installs a fresh headless backend (after platform::reset()) and returns it.
HeadlessBackend& install_headless_backend();

}  // namespace platform
