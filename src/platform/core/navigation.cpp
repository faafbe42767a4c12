// Moving about a window's children from the keyboard (Tab, Shift+Tab, the arrows), the
// keyboard cues that show where the focus is, window texts, and what the layer tells an
// assistive tool that reads the windows.
#include <algorithm>
#include <cstring>

#include "platform/core/internal.h"

namespace platform::core {
namespace {

// A window counts as within itself.
bool within(Window* ancestor, Window* w) {
  for (; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

bool can_take_focus(const Window* w) {
  return IsWindowVisible(handle_of(const_cast<Window*>(w))) && !(w->style & WS_DISABLED);
}

// The child of `dialog` that holds `w` (or is it), or null.
Window* child_holding(Window* dialog, Window* w) {
  while (w && w->parent != dialog) w = w->parent;
  return w;
}

// The next (or previous) child of `dialog` after `from` that passes `wanted`, going round;
// from null, the first (or last). Null when no child passes.
template <typename Wanted>
Window* next_child(Window* dialog, Window* from, bool previous, Wanted wanted) {
  auto& kids = dialog->children;
  const int n = static_cast<int>(kids.size());
  if (n == 0) return nullptr;
  // A `from` that is not among the children gives index n and is then treated as null.
  int at = from ? static_cast<int>(std::find(kids.begin(), kids.end(), from) - kids.begin()) : -1;
  if (at >= n) at = -1;
  // Stepping by n-1 modulo n moves back one place. For example, with n=4 and `from` at 0 going
  // back, the order is 3, 2, 1, then 0. `from` is tested last, so it is returned when it is the
  // only child that passes.
  const int step = previous ? n - 1 : 1;
  int i = at < 0 ? (previous ? n - 1 : 0) : (at + step) % n;
  for (int k = 0; k < n; ++k, i = (i + step) % n)
    if (wanted(kids[static_cast<std::size_t>(i)])) return kids[static_cast<std::size_t>(i)];
  return nullptr;
}

// The keyboard was used to move the focus: the cues show from now on.
void show_cues(Window* dialog) {
  // Sent only while the cues are hidden, so repeated Tabs do not repaint.
  if (top_level_of(dialog)->hide_focus)
    SendMessageA(handle_of(dialog), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

}  // namespace

// A top-level window is never transparent here.
bool is_transparent(const Window* w) { return w->parent && (w->ex_style & WS_EX_TRANSPARENT); }

void accessible_changed(Window* w, DWORD event) {
  if (w && platform::backend().accessibility_active())
    platform::backend().accessible_event(handle_of(w), event);
}

// Keyboard cues and texts for DefWindowProcA.
LRESULT default_ui_and_text(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = window_from(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_CHANGEUISTATE: {
      // A child passes the request up; the top-level window decides and tells everyone.
      if (w->parent) return SendMessageA(handle_of(w->parent), message, wparam, lparam);
      // Only UISF_HIDEFOCUS is acted on; other cue flags are ignored.
      if (!(HIWORD(wparam) & UISF_HIDEFOCUS)) return 0;
      bool hide = LOWORD(wparam) == UIS_SET;
      // Only an actual change is passed on, sparing a repaint.
      if (hide != w->hide_focus) SendMessageA(hwnd, WM_UPDATEUISTATE, wparam, 0);
      return 0;
    }
    case WM_UPDATEUISTATE: {
      Window* top = top_level_of(w);
      if (!(HIWORD(wparam) & UISF_HIDEFOCUS)) return 0;
      top->hide_focus = LOWORD(wparam) == UIS_SET;
      // The marks come (or go) with the next painting of the whole window.
      InvalidateRect(handle_of(top), nullptr, FALSE);
      return 0;
    }
    case WM_QUERYUISTATE:
      return top_level_of(w)->hide_focus ? UISF_HIDEFOCUS : 0;
    // Always returns TRUE, but the name-change event fires only when the text differs.
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lparam);
      std::string now = text ? text : "";
      if (now != w->title) {
        w->title = std::move(now);
        accessible_changed(w, EVENT_OBJECT_NAMECHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lparam);
      if (!out || wparam == 0) return 0;
      // Copies at most wparam-1 characters and terminates the string. For example, "Volume" with
      // wparam 4 gives "Vol" and returns 3.
      std::size_t n = std::min<std::size_t>(w->title.size(), wparam - 1);
      std::memcpy(out, w->title.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->title.size());
    default:
      return 0;
  }
}

}  // namespace platform::core

using namespace platform::core;

// `control` may be any descendant; it is mapped to the dialog's child that holds it. With no
// control, or one outside the dialog, the search starts at the first child, or the last when going
// back.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = window_from(dialog);
  if (!d) return nullptr;
  Window* from = child_holding(d, window_from(control));
  Window* found = next_child(d, from, previous, [](Window* c) {
    return (c->style & WS_TABSTOP) && can_take_focus(c);
  });
  return found ? handle_of(found) : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = window_from(dialog);
  if (!d) return nullptr;
  Window* from = child_holding(d, window_from(control));
  if (!from) return GetNextDlgTabItem(dialog, nullptr, previous);
  // The group: from the nearest WS_GROUP child at or before `from` up to the next one.
  auto& kids = d->children;
  auto at = std::find(kids.begin(), kids.end(), from);
  auto first = at;
  while (first != kids.begin() && !((*first)->style & WS_GROUP)) --first;
  auto last = at + 1;
  while (last != kids.end() && !((*last)->style & WS_GROUP)) ++last;
  const auto n = last - first;
  auto i = at - first;
  // The search wraps within the group. For children A(group), B, C, D(group) with `from` at C, the
  // group is A, B, C with n=3 and i=2. Going forward tries (2+1)%3 = 0, which is A; going back
  // tries B first. When nothing qualifies, `from` is returned.
  for (std::ptrdiff_t k = 1; k < n; ++k) {
    Window* c = *(first + (i + (previous ? n - k : k)) % n);
    if (can_take_focus(c)) return handle_of(c);
  }
  return handle_of(from);
}

BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
  Window* d = window_from(dialog);
  // Handles only WM_KEYDOWN aimed at the dialog or something inside it. The target answers
  // WM_GETDLGCODE to keep Tab or the arrows for itself.
  if (!d || !msg || msg->message != WM_KEYDOWN || !within(d, window_from(msg->hwnd))) return FALSE;
  const unsigned held = key_modifiers() & (FSHIFT | FCONTROL | FALT);
  const LRESULT wants = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
  HWND next = nullptr;
  switch (static_cast<int>(msg->wParam)) {
    case VK_TAB:
      // Tab with Ctrl or Alt held is left to the control; Shift reverses direction.
      if ((wants & DLGC_WANTTAB) || (held & ~FSHIFT)) return FALSE;
      next = GetNextDlgTabItem(dialog, GetFocus(), (held & FSHIFT) ? TRUE : FALSE);
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if ((wants & DLGC_WANTARROWS) || held) return FALSE;
      bool back = msg->wParam == static_cast<WPARAM>(VK_LEFT) || msg->wParam == static_cast<WPARAM>(VK_UP);
      // Arrows move within the focused control's group. With no focus inside the dialog they fall
      // back to the first or last tab stop.
      Window* f = child_holding(d, focus_window());
      next = f ? GetNextDlgGroupItem(dialog, handle_of(f), back ? TRUE : FALSE)
               : GetNextDlgTabItem(dialog, nullptr, back ? TRUE : FALSE);
      break;
    }
    default:
      return FALSE;
  }
  // Returns TRUE whenever Tab or an arrow was taken, even if no control was found to focus.
  show_cues(d);
  if (next) SetFocus(next);
  return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!window_from(hwnd)) return FALSE;
  // Goes through WM_SETTEXT so that the window's procedure can intercept it.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  // The buffer is emptied first, so a dead window leaves an empty string.
  out[0] = '\0';
  if (!window_from(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

// Only SPI_GETSCREENREADER is answered; every other action fails.
BOOL SystemParametersInfoA(UINT action, UINT, void* value, UINT) {
  if (action != SPI_GETSCREENREADER || !value) return FALSE;
  *static_cast<BOOL*>(value) = platform::backend().accessibility_active() ? TRUE : FALSE;
  return TRUE;
}

void NotifyWinEvent(DWORD event, HWND hwnd, LONG, LONG) { accessible_changed(window_from(hwnd), event); }

namespace platform {

void screen_reader_changed() {
  for (core::Window* top : core::top_level_windows())
    PostMessageA(core::handle_of(top), WM_SETTINGCHANGE, SPI_SETSCREENREADER, 0);
}

std::vector<HWND> child_windows(HWND hwnd) {
  std::vector<HWND> out;
  if (core::Window* w = core::window_from(hwnd))
    for (core::Window* c : w->children) out.push_back(core::handle_of(c));
  return out;
}

std::string window_class(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  return w ? w->class_name : std::string();
}

DWORD window_ex_style(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  return w ? w->ex_style : 0;
}

// Converts the client rectangle in its top-level window's client coordinates, with right and
// bottom exclusive.
RECT window_rect_in_top(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  if (!w) return RECT{};
  QRect r = core::client_in_top(w);
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace platform
