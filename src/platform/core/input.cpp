// Mouse and keyboard input as the layer delivers it, the owner-drawn BUTTON class, cursors and
// icons.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <map>
#include <set>

#include "platform/core/internal.h"
#include "platform/resources.h"

namespace platform::core {

namespace {

// The notification code that send_click puts in the high word of WM_COMMAND's wparam.
constexpr WORD bn_clicked = 0;

// The deepest visible child of `w` under a point in `w`'s client coordinates.
Window* child_at(Window* w, int x, int y, int* out_x, int* out_y) {
  // Children are searched last to first, so where siblings overlap the later one wins. The point
  // moves into each child's coordinates as it descends: x 25 over a child whose rect.left is 10
  // becomes 15 inside it.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = *it;
    // A hidden child, or one for which is_transparent holds, never receives the point; the window
    // beneath it does.
    if (!c->visible || is_transparent(c)) continue;
    if (x >= c->rect.left && x < c->rect.right && y >= c->rect.top && y < c->rect.bottom)
      return child_at(c, x - c->rect.left, y - c->rect.top, out_x, out_y);
  }
  *out_x = x;
  *out_y = y;
  return w;
}

}  // namespace

// The parent does the drawing: this fills a DRAWITEMSTRUCT from the button's pressed and focus
// state and the top level's hide_focus, then sends WM_DRAWITEM. A button without a parent draws
// nothing.
void draw_button(Window* w, UINT action) {
  if (!w->parent) return;
  HWND hwnd = handle_of(w);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(w->id);
  item.itemAction = action;
  item.itemState = (w->button.pressed ? ODS_SELECTED : 0) | (w->button.focused ? ODS_FOCUS : 0) |
                   (top_level_of(w)->hide_focus ? ODS_NOFOCUSRECT : 0);
  item.hwndItem = hwnd;
  item.hDC = GetDC(hwnd);
  GetClientRect(hwnd, &item.rcItem);
  SendMessageA(handle_of(w->parent), WM_DRAWITEM, static_cast<WPARAM>(w->id),
               reinterpret_cast<LPARAM>(&item));
  // The parent's handler may have destroyed the button, so the DC is released only if the window
  // still exists.
  if (window_from(hwnd)) ReleaseDC(hwnd, item.hDC);
}

// After `drawer` painted `area` of `top`, draws the focused transparent button's mark again when
// it lies in that area, so the paint does not cover it.
void redraw_mark_over(Window* top, Window* drawer, const QRect& area) {
  // While the mark is being drawn, a nested call from the parent's WM_DRAWITEM handler returns at
  // once.
  static bool drawing = false;
  Window* f = focus_window();
  if (drawing || !f || f == drawer || !is_transparent(f) || top->hide_focus || top_level_of(f) != top)
    return;
  if (!client_in_top(f).intersects(area)) return;
  drawing = true;
  draw_button(f, ODA_DRAWENTIRE);
  drawing = false;
}

namespace {

// Nothing is sent once the button is gone or has no parent. wparam packs bn_clicked high and the
// id low: id 7 gives 0x00000007.
void send_click(Window* w) {
  HWND hwnd = handle_of(w);
  if (window_from(hwnd) && w->parent)
    SendMessageA(handle_of(w->parent), WM_COMMAND,
                 (static_cast<WPARAM>(bn_clicked) << 16) | static_cast<WORD>(w->id),
                 reinterpret_cast<LPARAM>(hwnd));
}

bool presses(WPARAM key) { return key == static_cast<WPARAM>(VK_SPACE) || key == static_cast<WPARAM>(VK_RETURN); }

// A transparent button shows the window beneath it: what it drew (its focus mark) goes when
// that window is painted again.
void draw_or_uncover(Window* w, UINT action) {
  // Invalidating the whole top level makes its next paint remove the mark the button had drawn.
  if (is_transparent(w) && w->parent) InvalidateRect(handle_of(top_level_of(w)), nullptr, FALSE);
  else draw_button(w, action);
}

// `id` is the cursor's resource id; `system` marks the shared cursors kept in system_cursors.
struct Cursor {
  int id;
  bool system;
};

// The system's cursors are shared and live as long as the process; the program's own are
// made per load and freed by DestroyCursor, or by reset().
std::map<int, Cursor>& system_cursors() {
  static std::map<int, Cursor> cursors;
  return cursors;
}

std::set<Cursor*>& loaded_cursors() {
  static std::set<Cursor*> cursors;
  return cursors;
}

}  // namespace

// The press state is kept in w->button and drawn through draw_button after each change; a click
// goes to the parent only when a press started by the mouse or by a key ends on the button.
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = window_from(hwnd);
  if (!w) return 0;
  ButtonState& b = w->button;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(hwnd);
      b.tracking = true;
      // SetFocus runs focus handlers that may destroy the button, so the window is looked up again
      // before its state is used.
      SetFocus(hwnd);
      if (!window_from(hwnd)) return 0;
      b.pressed = true;
      draw_button(w, ODA_SELECT);
      return 0;
    case WM_MOUSEMOVE:
      if (b.tracking) {
        RECT r;
        GetClientRect(hwnd, &r);
        int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
        // While the mouse is captured, the pressed look follows the pointer: leaving the client
        // rect lifts the button, coming back presses it, and only a release inside clicks.
        bool inside = x >= 0 && y >= 0 && x < r.right && y < r.bottom;
        if (inside != b.pressed) {
          b.pressed = inside;
          draw_button(w, ODA_SELECT);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (b.tracking) {
        b.tracking = false;
        ReleaseCapture();
        if (b.pressed) {
          b.pressed = false;
          draw_button(w, ODA_SELECT);
          send_click(w);
        }
      }
      return 0;
    // Space or Enter presses the button with the focus and holds it down until the key comes
    // up, as the left mouse button does; the key's repeats while held change nothing.
    case WM_KEYDOWN:
      // b.key records which key pressed, so only that key's own WM_KEYUP releases; a press already
      // held by the mouse or a key ignores the key.
      if (presses(wparam) && !b.tracking && !b.key) {
        b.key = static_cast<int>(wparam);
        b.pressed = true;
        draw_button(w, ODA_SELECT);
        return 0;
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_KEYUP:
      if (b.key && static_cast<int>(wparam) == b.key) {
        b.key = 0;
        b.pressed = false;
        draw_button(w, ODA_SELECT);
        send_click(w);
        return 0;
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_GETDLGCODE:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BM_CLICK:  // pressed and released at once, as a click
      // Ignored while the mouse or a key holds the button, and on a hidden or disabled one.
      if (!b.tracking && !b.key && IsWindowVisible(hwnd) && !(w->style & WS_DISABLED)) {
        b.pressed = true;
        draw_button(w, ODA_SELECT);
        if (!window_from(hwnd)) return 0;
        b.pressed = false;
        draw_button(w, ODA_SELECT);
        send_click(w);
      }
      return 0;
    case BM_GETCHECK:
      return b.check;
    case BM_SETCHECK:
      // The accessibility event fires only on an actual change.
      if (b.check != static_cast<int>(wparam)) {
        b.check = static_cast<int>(wparam);
        accessible_changed(w, EVENT_OBJECT_STATECHANGE);
      }
      return 0;
    case WM_SETFOCUS:
      b.focused = true;
      draw_button(w, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      b.focused = false;
      if (b.key) {  // the focus moved on while a key held the button: released, not clicked
        b.key = 0;
        b.pressed = false;
        draw_button(w, ODA_SELECT);
      }
      if (window_from(hwnd)) draw_or_uncover(w, ODA_FOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The update region is validated first, then the parent redraws the whole button.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      draw_button(w, ODA_DRAWENTIRE);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// Frees every cursor LoadCursorA made from the program's resources; the shared system cursors
// stay.
void reset_cursors() {
  for (Cursor* c : loaded_cursors()) delete c;
  loaded_cursors().clear();
}

}  // namespace platform::core

using namespace platform::core;

namespace platform {

// The message is posted, not sent. A captured window gets coordinates relative to its own client
// origin, which may be negative or past its size; otherwise the deepest visible child under the
// point gets them.
void mouse_event(HWND top, UINT message, int client_x, int client_y) {
  Window* t = window_from(top);
  if (!t) return;
  Window* target;
  int x = client_x, y = client_y;
  if (Window* c = capture_window()) {
    target = c;
    QRect in_top = client_in_top(c);
    x = client_x - in_top.x();
    y = client_y - in_top.y();
  } else {
    target = child_at(t, client_x, client_y, &x, &y);
  }
  PostMessageA(handle_of(target), message, 0, MAKELPARAM(x, y));
}

// Keys go to the focus window when it belongs to this top level, else to the top level itself.
void key_event(HWND top, UINT message, int virtual_key, unsigned modifiers) {
  Window* t = window_from(top);
  if (!t) return;
  key_modifiers() = modifiers;
  Window* f = focus_window();
  HWND target = (f && top_level_of(f) == t) ? handle_of(f) : top;
  // lparam carries a repeat count of 1, bit 29 when FALT is held, and bits 30 and 31 for a key
  // coming up; with FALT, key messages become their WM_SYS forms.
  LPARAM lparam = 1;
  if (modifiers & FALT) lparam |= (1 << 29);
  if (message == WM_KEYUP || message == WM_SYSKEYUP) lparam |= (3u << 30);
  if ((modifiers & FALT) && message == WM_KEYDOWN) message = WM_SYSKEYDOWN;
  if ((modifiers & FALT) && message == WM_KEYUP) message = WM_SYSKEYUP;
  PostMessageA(target, message, static_cast<WPARAM>(virtual_key), lparam);
}

int cursor_id(HWND hwnd) {
  Window* w = window_from(hwnd);
  if (!w) return 0;
  WindowClass* c = class_of(w);
  // A window with no class, or a class without a cursor, reports the first of the two ids
  // LoadCursorA accepts for system cursors.
  if (!c || !c->cursor) return 32512;
  return reinterpret_cast<Cursor*>(c->cursor)->id;
}

}  // namespace platform

// Only integer ids are accepted. Without an instance, each of the two system ids maps to one
// shared Cursor made on first request, so repeated loads return the same pointer. With an
// instance, the id must be in the program's cursor resources, and each call makes a new Cursor
// that DestroyCursor or reset_cursors frees.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = LOWORD(reinterpret_cast<std::uintptr_t>(name));
  if (!instance) {
    if (id != 32512 && id != 32649) return nullptr;
    auto& cursors = system_cursors();
    auto it = cursors.try_emplace(id, Cursor{id, true}).first;
    return reinterpret_cast<HCURSOR>(&it->second);
  }
  if (!platform::find_file_resource(platform::program_resources().cursors, name)) return nullptr;
  auto* c = new Cursor{id, false};
  loaded_cursors().insert(c);
  return reinterpret_cast<HCURSOR>(c);
}

BOOL DestroyCursor(HCURSOR cursor) {
  auto* c = reinterpret_cast<Cursor*>(cursor);
  // A system cursor, or one already destroyed, is not the caller's to free.
  if (!loaded_cursors().erase(c)) return FALSE;
  delete c;
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) { return cursor; }

// The icon handle is the address of the matching resource entry, or null when there is none; the
// instance is ignored.
HICON LoadIconA(HINSTANCE, LPCSTR name) {
  auto* res = platform::find_file_resource(platform::program_resources().icons, name);
  return reinterpret_cast<HICON>(const_cast<platform::FileResource*>(res));
}

// Only GCL_HCURSOR is handled; it returns the previous cursor and tells the backend, and any other
// index or unknown window returns 0 and changes nothing.
std::uintptr_t SetClassLongPtrA(HWND hwnd, int index, std::uintptr_t value) {
  Window* w = window_from(hwnd);
  WindowClass* c = w ? class_of(w) : nullptr;
  if (!c || index != GCL_HCURSOR) return 0;
  auto old = reinterpret_cast<std::uintptr_t>(c->cursor);
  c->cursor = reinterpret_cast<HCURSOR>(value);
  platform::backend().cursor_changed(hwnd);
  return old;
}

std::uintptr_t GetClassLongPtrA(HWND hwnd, int index) {
  Window* w = window_from(hwnd);
  WindowClass* c = w ? class_of(w) : nullptr;
  if (!c || index != GCL_HCURSOR) return 0;
  return reinterpret_cast<std::uintptr_t>(c->cursor);
}

DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, static_cast<std::uintptr_t>(value)));
}

namespace platform {

// Integer ids match only entries without a name, and string names match case-insensitively; the
// first match in table order wins.
const FileResource* find_file_resource(std::span<const FileResource> table, LPCSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    int id = LOWORD(reinterpret_cast<std::uintptr_t>(name));
    for (const auto& r : table)
      if (!r.key.name && r.key.id == id) return &r;
    return nullptr;
  }
  for (const auto& r : table)
    if (r.key.name && strcasecmp(r.key.name, name) == 0) return &r;
  return nullptr;
}

}  // namespace platform
