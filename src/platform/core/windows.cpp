// Window classes and windows: creation and destruction, place and size, visibility, update
// state, focus and capture, and the default window procedure.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/core/internal.h"

namespace platform::core {
namespace {

// Class names are matched case-insensitively; this lower-cased form is the key of the class table.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

WindowTable& registry() { return window_table(); }

void destroy_tree(Window* w);

}  // namespace

// Null once the window's class is no longer in the table.
WindowClass* class_of(const Window* w) {
  auto it = registry().classes.find(lower(w->class_name));
  return it == registry().classes.end() ? nullptr : &it->second;
}

int border_of(const Window* w) { return (w->style & WS_BORDER) ? 1 : 0; }

// A top-level window's client area is its outer size less the border on each side, at 0,0; a
// child's is its own rect offset by its parent's client area. For example, a bordered 100x80
// top-level gives 98x78, and a child at (10,5)-(30,25) in it gives (10,5) 20x20.
QRect client_in_top(const Window* w) {
  if (!w->parent) {
    int b = border_of(w);
    return QRect(0, 0, w->rect.right - w->rect.left - 2 * b, w->rect.bottom - w->rect.top - 2 * b);
  }
  QRect parent = client_in_top(w->parent);
  return QRect(parent.x() + w->rect.left, parent.y() + w->rect.top, w->rect.right - w->rect.left,
               w->rect.bottom - w->rect.top);
}

// Images under 256 KiB, or empty ones, use QImage's own memory, filled with zeros; larger ones use
// an anonymous mapping populated up front. Each line is rounded up to 32 bits: width 10 at 8 bits
// per pixel gives ((80 + 31) / 32) * 4 = 12 bytes.
QImage new_image(QSize size, QImage::Format format) {
  constexpr qsizetype whole_below = 256 * 1024;
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  const qsizetype line = ((static_cast<qsizetype>(size.width()) * depth + 31) / 32) * 4;
  const qsizetype bytes = line * size.height();
  void* memory = bytes < whole_below || size.isEmpty()
                     ? MAP_FAILED
                     : mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  // A failed mapping falls back to the small-image path.
  if (memory == MAP_FAILED) {
    QImage image(size, format);
    image.fill(0);
    return image;
  }
  // The system hands the mapping over cleared: black already.
  struct Mapping {
    void* memory;
    std::size_t bytes;
  };
  // The cleanup function runs when the last QImage sharing this memory goes away; it unmaps the
  // memory and frees this record.
  auto* mapping = new Mapping{memory, static_cast<std::size_t>(bytes)};
  return QImage(
      static_cast<uchar*>(memory), size.width(), size.height(), line, format,
      [](void* info) {
        auto* m = static_cast<Mapping*>(info);
        munmap(m->memory, m->bytes);
        delete m;
      },
      mapping);
}

// The framebuffer is at least 1x1 and sized to the client area; an 8-bit display gets an indexed
// image with the system palette. Old rows are copied, not scaled, up to the smaller height and
// line width.
void fit_framebuffer(Window* w) {
  QRect client = client_in_top(w);
  QSize size(std::max(client.width(), 1), std::max(client.height(), 1));
  if (w->framebuffer && w->framebuffer->size() == size) return;
  QImage::Format format =
      platform::backend().display_bits() == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32;
  auto image = std::make_unique<QImage>(new_image(size, format));
  if (format == QImage::Format_Indexed8)
    image->setColorTable(QList<QRgb>(system_palette().begin(), system_palette().end()));
  if (w->framebuffer) {  // keep what was drawn where it still fits
    for (int y = 0; y < std::min(size.height(), w->framebuffer->height()); ++y) {
      int bytes = std::min(image->bytesPerLine(), w->framebuffer->bytesPerLine());
      std::memcpy(image->scanLine(y), w->framebuffer->constScanLine(y), bytes);
    }
  }
  w->framebuffer = std::move(image);
}

// Made on first use, so a window that is never drawn on gets no framebuffer.
QImage& framebuffer_of(Window* top) {
  if (!top->framebuffer) fit_framebuffer(top);
  return *top->framebuffer;
}

// QRect's right and bottom are inclusive and RECT's exclusive: a dirty area at 0,0 of 10x5 has
// right() 9 and becomes right 10. It is cleared before the backend call.
void flush_framebuffer(Window* top) {
  if (!top || top->dirty.isEmpty()) return;
  RECT r{top->dirty.left(), top->dirty.top(), top->dirty.right() + 1, top->dirty.bottom() + 1};
  top->dirty = QRect();
  platform::backend().framebuffer_changed(handle_of(top), r);
}

// Runs once until reset_windows clears the flag; both window creation and class registration call
// it first.
void register_system_classes() {
  auto& r = registry();
  if (r.system_classes) return;
  r.system_classes = true;
  WindowClass button;
  button.name = "BUTTON";
  button.proc = button_proc;
  r.classes[lower(button.name)] = button;
  // A text that paints nothing of its own: what a display of the parent shows, for the
  // assistive tools. (A dialog's static controls are the dialog manager's.)
  WindowClass text;
  text.name = "STATIC";
  text.proc = DefWindowProcA;
  r.classes[lower(text.name)] = text;
}

// Each destroy_tree call removes its window from the tops list, so the loop ends once all are
// gone.
void reset_windows() {
  auto& r = registry();
  while (!r.tops.empty()) destroy_tree(r.tops.front());
  r.classes.clear();
  r.live.clear();
  r.focus = nullptr;
  r.capture = nullptr;
  r.system_classes = false;
}

namespace {

// The flag is set first so that DestroyWindow called during WM_DESTROY returns FALSE. Each child's
// own destroy_tree removes it from this window's children, which lets the loop keep taking the
// front until none are left.
void destroy_tree(Window* w) {
  auto& r = registry();
  w->destroying = true;
  // WM_DESTROY goes to the window first, then to its children.
  if (w->proc) w->proc(handle_of(w), WM_DESTROY, 0, 0);
  while (!w->children.empty()) destroy_tree(w->children.front());
  if (w->parent) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    Window* top = top_level_of(w->parent);
    top->needs_paint = true;  // what the child covered shows the parent again
  } else {
    r.tops.erase(std::remove(r.tops.begin(), r.tops.end(), w), r.tops.end());
    platform::backend().window_destroyed(handle_of(w));
  }
  if (r.focus == w) r.focus = nullptr;
  if (r.capture == w) r.capture = nullptr;
  // Timers and queued messages for the handle are dropped before the memory is freed.
  forget_window_timers_and_messages(handle_of(w));
  r.live.erase(w);
  delete w;
}

}  // namespace
}  // namespace platform::core

using namespace platform::core;

// Names must be new, case-insensitively, and both the name and the procedure must be present. The
// atom is 0xC000 plus the table's size after insertion, system classes included: the first program
// class after BUTTON and STATIC gets 0xC003.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  register_system_classes();
  auto& classes = registry().classes;
  std::string key = lower(wc->lpszClassName);
  if (classes.count(key)) return 0;
  WindowClass c;
  c.name = wc->lpszClassName;
  c.style = wc->style;
  c.proc = wc->lpfnWndProc;
  c.instance = wc->hInstance;
  c.icon = wc->hIcon;
  c.cursor = wc->hCursor;
  classes[key] = c;
  return static_cast<ATOM>(0xC000 + classes.size());
}

// Refused while any live window uses the class.
BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE) {
  if (!class_name) return FALSE;
  auto& r = registry();
  std::string key = lower(class_name);
  for (Window* w : r.live)
    if (lower(w->class_name) == key) return FALSE;  // still in use
  return r.classes.erase(key) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu_or_id, HINSTANCE instance,
                     LPVOID param) {
  register_system_classes();
  if (!class_name) return nullptr;
  auto& r = registry();
  auto it = r.classes.find(lower(class_name));
  if (it == r.classes.end()) return nullptr;
  Window* parent_window = nullptr;
  if (style & WS_CHILD) {
    parent_window = window_from(parent);
    if (!parent_window) return nullptr;
  }
  auto* w = new Window;
  w->class_name = it->second.name;
  w->proc = it->second.proc;
  // WS_VISIBLE is stripped so the window stays hidden through WM_CREATE; it is shown at the end
  // instead.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->title = title ? title : "";
  w->parent = parent_window;
  w->instance = instance;
  // Only children take an id from the menu argument; top-level windows get 0.
  w->id = parent_window ? static_cast<int>(reinterpret_cast<std::uintptr_t>(menu_or_id)) : 0;
  // Negative sizes are clamped to 0.
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  r.live.insert(w);
  if (parent_window) {
    parent_window->children.push_back(w);
  } else {
    // Its framebuffer is made when the window is first drawn on (see framebuffer_of): the
    // window goes up without waiting for a megabyte of cleared memory.
    r.tops.push_back(w);
  }
  HWND hwnd = handle_of(w);
  CREATESTRUCTA cs{param,  instance,       menu_or_id, parent, height,     width,
                   y,      x,              static_cast<LONG>(style),    title, class_name,
                   ex_style};
  // The window is already in the live table, so DestroyWindow finds it and sends WM_DESTROY after
  // a refused creation.
  if (w->proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = window_from(hwnd);
  if (!w || w->destroying) return FALSE;
  destroy_tree(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return window_from(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  Window* w = window_from(hwnd);
  return w && w->parent ? handle_of(w->parent) : nullptr;
}

// Null stands for the desktop.
HWND GetDesktopWindow() { return nullptr; }

int GetDlgCtrlID(HWND hwnd) {
  Window* w = window_from(hwnd);
  return w ? w->id : 0;
}

// Returns whether the window was visible before. Minimizing marks it both visible and minimized,
// tells the backend for a top-level window, and returns without marking anything for painting;
// every command other than hiding or minimizing shows and restores.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = window_from(hwnd);
  if (!w) return FALSE;
  BOOL was_visible = w->visible ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      w->minimized = true;
      if (!w->parent) platform::backend().window_minimized(hwnd);
      return was_visible;
    default:
      w->visible = true;
      w->minimized = false;
      break;
  }
  if (w->visible) {
    // Children are marked only if they are visible themselves.
    w->needs_paint = true;
    for (Window* c : w->children) c->needs_paint = c->visible;
  }
  // A hidden top-level window is reported as a geometry change; a child's change is repainted
  // through its top-level window.
  if (!w->parent) {
    if (w->visible) platform::backend().window_shown(hwnd);
    else platform::backend().window_geometry_changed(hwnd);
  } else {
    top_level_of(w)->needs_paint = true;
  }
  return was_visible;
}

// WM_PAINT is sent at once, to the window and its direct children only. The children are iterated
// over a copy and rechecked with window_from, since a paint handler may destroy windows.
BOOL UpdateWindow(HWND hwnd) {
  Window* w = window_from(hwnd);
  if (!w) return FALSE;
  if (w->needs_paint && w->visible) SendMessageA(hwnd, WM_PAINT, 0, 0);
  for (Window* c : std::vector<Window*>(w->children))
    if (window_from(handle_of(c)) && c->needs_paint && c->visible)
      SendMessageA(handle_of(c), WM_PAINT, 0, 0);
  return TRUE;
}

// Each window on the way up must be visible. The final check covers a null or dead handle, for
// which the loop never runs.
BOOL IsWindowVisible(HWND hwnd) {
  Window* w = window_from(hwnd);
  while (w) {
    if (!w->visible) return FALSE;
    w = w->parent;
  }
  return hwnd && window_from(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = window_from(hwnd);
  return w && w->minimized ? TRUE : FALSE;
}

namespace {

// Puts a child among its siblings: first (HWND_TOP), last (HWND_BOTTOM) or right after a
// sibling. The siblings' order is the order Tab walks.
void place_among_siblings(Window* w, HWND insert_after) {
  // Only children are reordered; a top-level window's order is left as it is.
  if (!w->parent) return;
  Window* after = insert_after == HWND_TOP || insert_after == HWND_BOTTOM ? nullptr : window_from(insert_after);
  // A sibling that is the window itself, belongs to another parent, or is not a live window leaves
  // the order unchanged.
  if (after == w || (after && after->parent != w->parent)) return;
  if (!after && insert_after != HWND_TOP && insert_after != HWND_BOTTOM) return;
  auto& kids = w->parent->children;
  kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
  if (insert_after == HWND_TOP) kids.insert(kids.begin(), w);
  else if (!after) kids.push_back(w);
  else kids.insert(std::find(kids.begin(), kids.end(), after) + 1, w);
}

}  // namespace

// Flags keep what they name: with SWP_NOSIZE the old width and height carry over to the new
// position.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = window_from(hwnd);
  if (!w) return FALSE;
  if (!(flags & SWP_NOZORDER)) place_among_siblings(w, insert_after);
  RECT r = w->rect;
  int width = r.right - r.left, height = r.bottom - r.top;
  if (!(flags & SWP_NOMOVE)) {
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    width = std::max(cx, 0);
    height = std::max(cy, 0);
  }
  r.right = r.left + width;
  r.bottom = r.top + height;
  bool resized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                 (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
  bool changed = resized || r.left != w->rect.left || r.top != w->rect.top;
  w->rect = r;
  // With neither place nor size changed nothing is repainted or reported, even if the sibling
  // order moved.
  if (!changed) return TRUE;
  if (!w->parent) {
    if (resized) {
      // An existing framebuffer is refitted now; one not yet made is sized later, when it is first
      // drawn on.
      if (w->framebuffer) fit_framebuffer(w);
      WindowClass* c = class_of(w);
      // With CS_HREDRAW or CS_VREDRAW, any resize invalidates the whole window, whichever
      // dimension changed.
      if (c && (c->style & (CS_HREDRAW | CS_VREDRAW))) InvalidateRect(hwnd, nullptr, FALSE);
    }
    platform::backend().window_geometry_changed(hwnd);
  } else {
    // The parent shows where the child was; the child draws itself at its new place.
    top_level_of(w)->needs_paint = true;
    w->needs_paint = true;
  }
  return TRUE;
}

// The repaint flag is ignored; a move never changes the sibling order.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = window_from(hwnd);
  if (!w || !rect) return FALSE;
  // A top-level window's stored rect is already in screen coordinates; a child's is built from its
  // top-level window's client origin plus its place in the client area.
  if (!w->parent) {
    *rect = w->rect;
  } else {
    QRect c = client_in_top(w);
    POINT origin = platform::client_origin(handle_of(top_level_of(w)));
    *rect = RECT{origin.x + c.x(), origin.y + c.y(), origin.x + c.x() + c.width(),
                 origin.y + c.y() + c.height()};
  }
  return TRUE;
}

// Width and height only, origin 0,0, border excluded for top-level windows.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = window_from(hwnd);
  if (!w || !rect) return FALSE;
  QRect c = client_in_top(w);
  *rect = RECT{0, 0, c.width(), c.height()};
  return TRUE;
}

// Screen coordinates are the top-level window's client origin plus the window's place within that
// client area; ScreenToClient subtracts the same sum.
BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = window_from(hwnd);
  if (!w || !point) return FALSE;
  QRect c = client_in_top(w);
  POINT origin = platform::client_origin(handle_of(top_level_of(w)));
  point->x += origin.x + c.x();
  point->y += origin.y + c.y();
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = window_from(hwnd);
  if (!w || !point) return FALSE;
  QRect c = client_in_top(w);
  POINT origin = platform::client_origin(handle_of(top_level_of(w)));
  point->x -= origin.x + c.x();
  point->y -= origin.y + c.y();
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  // The console repaints whole windows, so an update region is the whole window. Children are
  // invalidated with their parent, as for a parent without WS_CLIPCHILDREN.
  Window* w = window_from(hwnd);
  // A null handle invalidates every top-level window and its children; a handle that is not a live
  // window fails.
  if (!w) {
    if (hwnd) return FALSE;
    for (Window* t : registry().tops) InvalidateRect(handle_of(t), nullptr, FALSE);
    return TRUE;
  }
  std::vector<Window*> stack{w};
  while (!stack.empty()) {
    Window* x = stack.back();
    stack.pop_back();
    x->needs_paint = true;
    for (Window* c : x->children) stack.push_back(c);
  }
  return TRUE;
}

// Focus is switched before the messages so both handlers see the new focus window. WM_KILLFOCUS is
// skipped if the old window is gone. The focus event is raised only if a WM_SETFOCUS handler left
// the focus where it was.
HWND SetFocus(HWND hwnd) {
  auto& r = registry();
  Window* w = window_from(hwnd);
  Window* old = r.focus;
  if (w == old) return handle_of(old);
  r.focus = w;
  if (old && window_from(handle_of(old))) SendMessageA(handle_of(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (w) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old ? handle_of(old) : nullptr), 0);
  if (w && r.focus == w) accessible_changed(w, EVENT_OBJECT_FOCUS);
  return old ? handle_of(old) : nullptr;
}

HWND GetFocus() { return registry().focus ? handle_of(registry().focus) : nullptr; }

// The focus window's top-level window, or else the first top-level window.
HWND GetActiveWindow() {
  Window* f = registry().focus;
  if (f) return handle_of(top_level_of(f));
  return registry().tops.empty() ? nullptr : handle_of(registry().tops.front());
}

// A handle that is not a live window clears the capture.
HWND SetCapture(HWND hwnd) {
  Window* old = registry().capture;
  registry().capture = window_from(hwnd);
  return old ? handle_of(old) : nullptr;
}

BOOL ReleaseCapture() {
  registry().capture = nullptr;
  return TRUE;
}

// Only the screen size is known; every other metric is 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return platform::backend().screen_width();
    case SM_CYSCREEN:
      return platform::backend().screen_height();
    default:
      return 0;
  }
}

namespace platform {

// The outer rect's top-left plus the top-level window's border: a bordered window at 50,40 has its
// client origin at 51,41.
POINT client_origin(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  if (!w) return POINT{0, 0};
  w = core::top_level_of(w);
  int b = core::border_of(w);
  return POINT{w->rect.left + b, w->rect.top + b};
}

// Null for children, which draw into their top-level window's framebuffer, and for a top-level
// window not yet drawn on.
const QImage* framebuffer(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  return w && !w->parent ? w->framebuffer.get() : nullptr;
}

std::string window_title(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  return w ? w->title : std::string();
}

// The visible state is kept apart from the style, since WS_VISIBLE is stripped at creation, so it
// is folded back in here.
DWORD window_style(HWND hwnd) {
  core::Window* w = core::window_from(hwnd);
  return w ? w->style | (w->visible ? WS_VISIBLE : 0) : 0;
}

}  // namespace platform

// Unhandled messages return 0, and WM_QUERYENDSESSION is answered TRUE.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Bit 29 of lParam is set when Alt is held.
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window, also when a child window has the focus.
      if (wparam == static_cast<WPARAM>(VK_F4) && (lparam & (1 << 29))) {
        Window* w = window_from(hwnd);
        if (w) SendMessageA(handle_of(top_level_of(w)), WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are masked off before comparing, as the system command
      // convention requires.
      if ((wparam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    // Shift+F10 and the menu key ask for the context menu of the window with the focus; a
    // child that has none passes the request to its parent.
    case WM_KEYDOWN:
      // Shift alone counts; with Ctrl or Alt also held, F10 does nothing here.
      if (wparam == static_cast<WPARAM>(VK_F10) && (key_modifiers() & (FSHIFT | FCONTROL | FALT)) == FSHIFT)
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
      return 0;
    case WM_KEYUP:
      if (wparam == static_cast<WPARAM>(VK_APPS))
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
      return 0;
    case WM_CONTEXTMENU:
      // The request climbs one parent at a time until some window's procedure handles it or a
      // top-level window is reached; the -1 lParam marks it as coming from the keyboard.
      if (Window* w = window_from(hwnd); w && w->parent)
        SendMessageA(handle_of(w->parent), WM_CONTEXTMENU, wparam, lparam);
      return 0;
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE:
    case WM_QUERYUISTATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return default_ui_and_text(hwnd, message, wparam, lparam);
    case WM_NCLBUTTONDOWN:
      // Only a top-level window is dragged, and only from a press on its caption.
      if (wparam == HTCAPTION) {
        Window* w = window_from(hwnd);
        if (w && !w->parent) {
          POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
          platform::backend().begin_window_drag(hwnd, at);
        }
      }
      return 0;
    default:
      return 0;
  }
}
