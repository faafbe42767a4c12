// The layer's own interface, beneath the Windows vocabulary: the backend that a process runs
// on (desktop, headless for tests, or plain for command-line tools), the clock, and the hooks
// tests use. The console never includes this header; backends, tools and tests do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

class QImage;

namespace platform {

// A pop-up menu as a backend shows it.
struct PopupMenuItem {
  int id = 0;
  std::string text;  // with its '&' mnemonic marks
  bool checked = false;
  bool grayed = false;
  bool separator = false;
};
struct PopupMenu {
  HWND owner = nullptr;
  POINT anchor{};  // screen coordinates
  UINT flags = 0;  // TPM_ alignment and button flags
  std::vector<PopupMenuItem> items;
};

// What a backend provides. The layer's core (windows, messages, timers, GDI) calls it; it never
// calls into the console.
class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds since some fixed start; drives timers and GetTickCount.
  virtual std::uint32_t now_ms() = 0;
  // Block until `deadline_ms` (now_ms() scale) passes or wake() is called, handling the
  // backend's own events meanwhile (which may post messages). Returns at once when a message
  // is already waiting. May return early.
  virtual void wait_until(std::uint32_t deadline_ms) = 0;
  // Called from any thread after a message was posted, so that wait_until returns.
  virtual void wake() = 0;

  virtual int screen_width() = 0;
  virtual int screen_height() = 0;
  // Bits per pixel of the display: 8 selects the palette path of the GDI.
  virtual int display_bits() { return 32; }

  // A top-level window appeared, changed place, size or visibility, or went away.
  virtual void window_shown(HWND) {}
  virtual void window_geometry_changed(HWND) {}
  virtual void window_destroyed(HWND) {}
  virtual void window_minimized(HWND) {}
  // The framebuffer of a top-level window changed inside `rect` (client coordinates).
  virtual void framebuffer_changed(HWND, const RECT&) {}
  // The class cursor of a window changed.
  virtual void cursor_changed(HWND) {}
  // DefWindowProcA got WM_NCLBUTTONDOWN with HTCAPTION: start moving the window with the
  // pointer, which went down at screen point `at`.
  virtual void begin_window_drag(HWND, POINT) {}

  virtual int message_box(HWND owner, const std::string& text, const std::string& caption,
                          UINT type) = 0;
  // Shows a pop-up menu until the user picks an item or dismisses it; returns the item's id,
  // or 0 when dismissed.
  virtual int track_popup_menu(const PopupMenu& menu) = 0;

  // The program described what plays (SetMediaSessionInfoA). False when the backend has no
  // media session service to show it.
  virtual bool media_session_changed(const struct MediaSession&) { return false; }

  // An assistive tool (a screen reader) reads the windows. Without one the layer tells the
  // backend nothing of names, states and focus.
  virtual bool accessibility_active() { return false; }
  // What changed of a window for the assistive tool: EVENT_OBJECT_NAMECHANGE (its text),
  // EVENT_OBJECT_STATECHANGE (a button's check), EVENT_OBJECT_FOCUS, EVENT_SYSTEM_ALERT (its
  // text is to be announced). Only called while accessibility_active().
  virtual void accessible_event(HWND, DWORD /*event*/) {}
};

// Installs the backend of this process (replacing the previous one). Without one, a plain
// backend with the real clock and no display is used.
void install_backend(std::unique_ptr<Backend> backend);
Backend& backend();

// Forgets every window, class, timer, queued message and GDI object, so that a test starts from
// nothing. Not for use while a window procedure runs.
void reset();

// ---- for backends --------------------------------------------------------------------------
// The framebuffer of a top-level window (client area, RGB32), or null.
const QImage* framebuffer(HWND hwnd);
// Client origin of a top-level window in screen coordinates.
POINT client_origin(HWND hwnd);
// The window's title, class name and style.
std::string window_title(HWND hwnd);
DWORD window_style(HWND hwnd);
// An assistive tool came or went: WM_SETTINGCHANGE with SPI_SETSCREENREADER is posted to every
// top-level window.
void screen_reader_changed();
// The child windows of a window, in their order (the order Tab walks); a child's class,
// extended style and place in its top-level window's client area.
std::vector<HWND> child_windows(HWND hwnd);
std::string window_class(HWND hwnd);
DWORD window_ex_style(HWND hwnd);
RECT window_rect_in_top(HWND hwnd);
// Sends a mouse message to the window or child at client point of a top-level window, as the
// user's mouse would (children get the press and release that make owner-drawn buttons work).
void mouse_event(HWND top, UINT message, int client_x, int client_y);
// A key went down or up (WM_KEYDOWN / WM_KEYUP, or the WM_SYSKEY forms when Alt is held);
// `modifiers` is a mask of FSHIFT, FCONTROL and FALT held at the time.
void key_event(HWND top, UINT message, int virtual_key, unsigned modifiers = 0);
// The cursor that the class of the window under the pointer asks for; a resource id or a
// system cursor id (32512 arrow, 32649 hand).
int cursor_id(HWND hwnd);
// Runs every timer that is due at `now_ms` and dispatches what is queued, as the message loop
// would (through the given dispatcher: the console's translate-and-dispatch step).
using Dispatcher = std::function<void(MSG&)>;
void run_due_timers_and_messages(const Dispatcher& dispatch);
// The earliest time any timer is due, or UINT32_MAX when none is set.
std::uint32_t next_timer_due();
// True when WM_QUIT has been posted; its exit code.
bool quit_posted(int* exit_code);

// ---- what the desktop hands the program (win32_shell.h) ------------------------------------------
// True when the top-level window accepts dropped files.
bool accepts_files(HWND top);
// Files dropped at a client point of a top-level window that accepts files: WM_DROPFILES is
// posted to it. False (and nothing posted) when it does not accept files or `paths` is empty.
bool drop_files(HWND top, int client_x, int client_y, const std::vector<std::string>& paths);
// Files dragged over a client point of a top-level window: whether the window would take
// them there (WM_QUERYDROPFILES, sent). False when it does not accept files or `paths` is empty.
bool would_take_files(HWND top, int client_x, int client_y, const std::vector<std::string>& paths);
// A media key, or a request of the desktop's media controls: WM_APPCOMMAND posted to `hwnd`.
void app_command(HWND hwnd, short command);
// The system's devices changed (a backend learns it from the device folder): WM_DEVICECHANGE
// with DBT_DEVNODES_CHANGED is posted to every top-level window.
void device_nodes_changed();
// What the program last told the media session.
struct MediaSession {
  HWND window = nullptr;  // null until the program sets the session
  DWORD status = 0;       // MEDIASESSION_ value
  std::string title;
  std::string album;
  DWORD length_ms = 0;
  DWORD track = 0;
  bool can_next = false;
  bool can_previous = false;
  DWORD source = 0;
  bool can_seek = false;
};
const MediaSession& media_session();
// Asks the session's window (WM_MEDIASESSION, sent); -1 when no window has the session.
LRESULT media_session_request(WPARAM request, LPARAM value = 0);
// A second instance's command line, handed to the session's window as WM_COPYDATA (sent, so
// the data lives while the window reads it). False when no window has the session.
bool deliver_command_line(const std::string& command_line);
// Quotes arguments into one command line that CommandLineToArgvA splits back exactly.
std::string join_command_line(const std::vector<std::string>& arguments);
// ---- the end of the session -------------------------------------------------------------------
// Makes SIGTERM, SIGINT and SIGHUP end the session: the message loop sends WM_QUERYENDSESSION
// and WM_ENDSESSION to every top-level window (then posts WM_QUIT if nothing else did), after
// every modal loop has given way; a second signal ends the process at once. Returns the read
// end of a pipe that becomes readable when a signal arrives, for a backend that sleeps in its
// own event loop (which drains it with drain_end_signal_pipe), or -1.
int watch_end_signals();
void drain_end_signal_pipe();
// True from the first such signal on. Nothing may wait for a person then: message boxes answer
// at once without being shown, dialogs and menus close as cancelled, and a sound device closed
// keeps its unsaved recording where the next start finds it.
bool session_ending();
// The display went away under the program (its connection broke): the session ends as it
// does on a signal, at once. When no modal loop is running (so no handler is half way through
// anything), WM_QUERYENDSESSION and WM_ENDSESSION are sent now and true is returned; inside a
// modal loop nothing is sent (the caller ends the process keeping what it can) and it is false.
bool end_session_now();

// ---- virtual time ----------------------------------------------------------------------------
// Parts that move with a virtual clock (the manual audio device of the headless backend)
// register here. The headless backend calls every listener, in registration order, each time it
// moves its clock, before the timers due at the new time run. A real-clock backend never calls
// them.
int add_clock_listener(std::function<void(std::uint32_t now_ms)> listener);
void remove_clock_listener(int token);
void notify_clock_listeners(std::uint32_t now_ms);

// ---- memory failure injection (tests) --------------------------------------------------------
// The `n`th allocation from now (1 = the next one) of GlobalAlloc or LocalAlloc fails; 0 turns
// this off.
void fail_allocation(int n);

// ---- the settings folder (tests) ----------------------------------------------------------------
// Overrides where GetWindowsDirectoryA points; empty restores the environment's rule.
void set_settings_folder(const std::string& path);
std::string settings_folder();

}  // namespace platform
