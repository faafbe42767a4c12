// The layer's own records of windows, classes and timers, shared by its parts (messages,
// windows, GDI, backends). Not for the console.
#pragma once

#include <QImage>
#include <QRegion>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "platform/resources.h"
#include "platform/win32.h"

namespace platform::core {

using MenuResourceKind = decltype(platform::MenuItemResource::kind);

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
};

// An owner-drawn button's tracking state.
struct ButtonState {
  bool tracking = false;  // the left button went down on it and is still held
  bool pressed = false;   // drawn pressed (the pointer is over it while tracking, or a key holds it)
  bool focused = false;
  int key = 0;            // the key (Space or Enter) that holds it down, or 0
  int check = 0;          // BM_SETCHECK's state, for a button that switches something
};

struct Window {
  std::string class_name;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string title;
  Window* parent = nullptr;
  std::vector<Window*> children;
  int id = 0;
  HINSTANCE instance = nullptr;
  // Top level: the outer rectangle in screen coordinates. Child: in its parent's client area.
  RECT rect{};
  bool visible = false;
  bool minimized = false;
  bool needs_paint = false;  // has an update region (the whole window: the console repaints all)
  bool destroying = false;
  // Top level: the keyboard cues (the focus mark) are hidden until the keyboard moves the focus.
  bool hide_focus = true;
  ButtonState button;
  std::unique_ptr<QImage> framebuffer;  // top level only: the client area
  QRect dirty;                          // framebuffer area changed since the backend was told
  // 8-bit display: the system palette the framebuffer's pixels were drawn under, when it has
  // changed since (UpdateColors maps them to the new one; a repaint makes it moot).
  std::vector<QRgb> stale_palette;
};

// The classes and the live windows, kept apart from what draws them (window_table.cpp): the
// message queue needs only these, and a process that shows no window links no toolkit for them.
struct WindowTable {
  std::map<std::string, WindowClass> classes;  // by lower-case name
  std::set<Window*> live;
  std::vector<Window*> tops;  // creation order
  Window* focus = nullptr;
  Window* capture = nullptr;
  bool system_classes = false;
};
WindowTable& window_table();

Window* window_from(HWND hwnd);  // null when hwnd names no live window
HWND handle_of(Window* w);
WindowClass* class_of(const Window* w);
Window* top_level_of(Window* w);
int border_of(const Window* w);  // 1 with WS_BORDER, else 0
// Client rectangle of a window in its top-level window's client coordinates.
QRect client_in_top(const Window* w);
std::vector<Window*> top_level_windows();
// Resizes the framebuffer of a top-level window to its client size.
void fit_framebuffer(Window* w);
// The framebuffer of a top-level window, made (black, at its client size) when first asked for.
QImage& framebuffer_of(Window* top);
// Tells the backend what changed in the framebuffer (called when a DC is released).
void flush_framebuffer(Window* top);
// Sets the framebuffer's colour table (8-bit display) and forgets the old one for UpdateColors.
const std::vector<QRgb>& system_palette();
void set_system_palette(const std::vector<QRgb>& table);

Window* focus_window();
Window* capture_window();
// Drops the timers and posted messages of a window that is going away.
void forget_window_timers_and_messages(HWND hwnd);

// GDI state kept across reset.
void reset_gdi();
void reset_windows();
void reset_cursors();
// Forgets the drop targets and the media session (shell_api.cpp).
void reset_shell_api();

// The end of the session (session_end.cpp). A modal loop holds a ModalLoop while it runs, so
// that the session's end is delivered only to the main loop, after every modal loop gave way.
struct ModalLoop {
  ModalLoop();
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
};
void deliver_session_end();
void reset_session_end();

// An image of `size` in `format`, black: every pixel 0 (index 0 of an 8-bit image, which the
// system palette keeps black). A large one (a window's framebuffer) has its memory mapped in
// whole at once, cleared by the system: touching fresh memory page by page costs many times
// more where page faults are dear, as in a virtual machine.
QImage new_image(QSize size, QImage::Format format);

// The modifier keys (FSHIFT, FCONTROL, FALT) held at the last key the user pressed.
unsigned& key_modifiers();
// DefWindowProcA's handling of the keyboard cues and of window texts.
LRESULT default_ui_and_text(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Sends WM_DRAWITEM for an owner-drawn button in its present state.
void draw_button(Window* w, UINT action);

// A child that lets the mouse through and paints nothing of its own (WS_EX_TRANSPARENT).
bool is_transparent(const Window* w);
// Something was drawn on `top` through a DC of `drawer` inside `area` (client coordinates): a
// transparent child that has the focus and shows its mark draws it again over what was drawn.
void redraw_mark_over(Window* top, Window* drawer, const QRect& area);
// Tells the backend's accessibility bridge what changed of a window (its name, its state), when
// one is listening.
void accessible_changed(Window* w, DWORD event);

// The owner-drawn BUTTON class's procedure.
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void register_system_classes();

}  // namespace platform::core
