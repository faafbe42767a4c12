// The table of classes and live windows, and the look-ups the message queue makes in it.
#include "platform/core/internal.h"

namespace platform::core {

WindowTable& window_table() {
  static WindowTable t;
  return t;
}

Window* window_from(HWND hwnd) {
  auto* w = reinterpret_cast<Window*>(hwnd);
  return window_table().live.count(w) ? w : nullptr;
}

HWND handle_of(Window* w) { return reinterpret_cast<HWND>(w); }

Window* top_level_of(Window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

std::vector<Window*> top_level_windows() { return window_table().tops; }

Window* focus_window() { return window_table().focus; }
Window* capture_window() { return window_table().capture; }

}  // namespace platform::core
