// Drawing helpers of the deck displays: the console window's DC for one redraw, text lines
// drawn opaque and clipped, filled bars, and parts of a bitmap.
#pragma once

#include "platform/win32.h"

namespace decks {

constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF yellow = RGB(255, 255, 0);
constexpr COLORREF cyan = RGB(0, 255, 255);
constexpr COLORREF red = RGB(255, 0, 0);

// The console window's DC, released at the end of the scope.
class WindowDc {
 public:
  WindowDc();
  ~WindowDc();
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

struct Text {
  HFONT font;
  COLORREF color;
  UINT align;  // TA_LEFT, TA_RIGHT or TA_CENTER
  int x;       // the point the alignment refers to
};

// One line on black in `rect`, cut at its edges; the DC's font, colours and alignment are put
// back afterwards.
void draw_text(HDC dc, const Text& text, const RECT& rect, const char* line);
// Fills `rect` through a clipping region of its own.
void fill(HDC dc, const RECT& rect, COLORREF color);
// Copies `width` x `height` of bitmap `id` from its column `from_x` to (x, y).
void copy_part(HDC dc, int id, int x, int y, int from_x, int width, int height);

}  // namespace decks
