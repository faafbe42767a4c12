// The bitmap-copy primitive every part of the face is drawn with, and the black clear.
#pragma once

#include "platform/win32.h"

namespace ui {

// Loads a bitmap resource (by name, or by id through MAKEINTRESOURCEA), converted through the
// console palette on an 8-bit display. The caller deletes it.
HBITMAP load_panel_bitmap(LPCSTR name);
// Copies a bitmap resource to (x, y) of `target`, `width` x `height` of it.
void copy_bitmap(HDC target, LPCSTR name, int x, int y, int width, int height);
inline void copy_bitmap(HDC target, int id, int x, int y, int width, int height) {
  copy_bitmap(target, MAKEINTRESOURCEA(id), x, y, width, height);
}
// The same, drawn outside WM_PAINT on the console window's own DC.
void copy_bitmap_to_window(int id, int x, int y, int width, int height);
// Blanks an area to black before it is drawn again.
void clear_rect(HDC target, int x, int y, int width, int height);

}  // namespace ui
