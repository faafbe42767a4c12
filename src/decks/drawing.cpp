// Drawing helpers of the deck displays.
#include "decks/drawing.h"

#include <cstring>

#include "shell/console.h"
#include "ui/bitmaps.h"

namespace decks {

// The DC is taken for the console window and released against that same window when the object
// leaves scope.
WindowDc::WindowDc() : dc_(GetDC(console().shell.window)) {}
WindowDc::~WindowDc() { ReleaseDC(console().shell.window, dc_); }

void draw_text(HDC dc, const Text& text, const RECT& rect, const char* line) {
  HGDIOBJ old_font = SelectObject(dc, text.font);
  const COLORREF old_color = SetTextColor(dc, text.color);
  const COLORREF old_background = SetBkColor(dc, black);
  const UINT old_align = SetTextAlign(dc, text.align);
  // ETO_OPAQUE paints `rect` in the black background before the text. ETO_CLIPPED cuts the text at
  // `rect`'s edges. The text hangs from text.x at the rectangle's top.
  ExtTextOutA(dc, text.x, rect.top, ETO_OPAQUE | ETO_CLIPPED, &rect, line,
              static_cast<UINT>(std::strlen(line)), nullptr);
  // The settings are put back in reverse order, so the window DC is left as it was found.
  SetTextAlign(dc, old_align);
  SetBkColor(dc, old_background);
  SetTextColor(dc, old_color);
  SelectObject(dc, old_font);
}

void fill(HDC dc, const RECT& rect, COLORREF color) {
  HRGN region = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
  // The clip region keeps the brush inside `rect`, and it is lifted again before the region is
  // deleted.
  SelectClipRgn(dc, region);
  HBRUSH brush = CreateSolidBrush(color);
  FillRgn(dc, region, brush);
  SelectClipRgn(dc, nullptr);
  DeleteObject(brush);
  DeleteObject(region);
}

void copy_part(HDC dc, int id, int x, int y, int from_x, int width, int height) {
  HDC memory = console().shell.memory_dc;
  // The bitmap is loaded for each copy and deleted afterwards; when it cannot be loaded, nothing
  // is drawn.
  HBITMAP bitmap = ui::load_panel_bitmap(MAKEINTRESOURCEA(id));
  if (!bitmap) return;
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, width, height, memory, from_x, 0, SRCCOPY);
  // The memory DC's old bitmap goes back before the loaded one is deleted.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
}

}  // namespace decks
