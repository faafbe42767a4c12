// Loading and copying bitmap resources. Nothing is cached: every copy loads its bitmap, converts
// it on a palette display, and deletes it.
#include "ui/bitmaps.h"

#include <vector>

#include "shell/console.h"

namespace ui {
namespace {

// On a palette display the bitmap is rebuilt as a device bitmap through the console palette.
HBITMAP convert_through_palette(HDC window_dc, LPCSTR name) {
  // The bitmap is loaded as a DIB section and read back as an 8-bit DIB with its colour table. It
  // is then set into a device bitmap while the console palette is realized, so its colours map
  // onto palette entries.
  const auto& s = console().shell;
  HBITMAP dib = static_cast<HBITMAP>(
      LoadImageA(s.instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!dib) return nullptr;
  // Room for the header and a 256-entry colour table.
  std::vector<unsigned char> info_block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* info = reinterpret_cast<BITMAPINFO*>(info_block.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With a zero bit count and no bits buffer, GetDIBits fills only the header, which gives the
  // width and height.
  info->bmiHeader.biBitCount = 0;
  GetDIBits(window_dc, dib, 0, 0, nullptr, info, DIB_RGB_COLORS);
  int width = info->bmiHeader.biWidth;
  int height = info->bmiHeader.biHeight;
  // Rows of an 8-bit DIB are padded to four bytes: a width of 51 gives (51+3)&~3 = 52. The device
  // bitmap below is made that wide too.
  int stride = (width + 3) & ~3;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(stride) * height);
  if (!block) {
    DeleteObject(dib);
    return nullptr;
  }
  auto* bits = GlobalLock(block);
  info->bmiHeader.biBitCount = 8;
  info->bmiHeader.biCompression = BI_RGB;
  // The second call fills the pixels and the 256-entry colour table the buffer left room for.
  GetDIBits(window_dc, dib, 0, height, bits, info, DIB_RGB_COLORS);
  DeleteObject(dib);
  HDC dc = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window_dc, stride, height);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HPALETTE old_palette = SelectPalette(dc, s.palette, FALSE);
  RealizePalette(dc);
  SetDIBits(dc, bitmap, 0, height, bits, info, DIB_RGB_COLORS);
  // The old bitmap and palette go back into the DC before it is deleted, so the returned bitmap is
  // selected into no DC.
  SelectObject(dc, old_bitmap);
  SelectPalette(dc, old_palette, FALSE);
  DeleteDC(dc);
  GlobalUnlock(block);
  GlobalFree(block);
  return bitmap;
}

}  // namespace

HBITMAP load_panel_bitmap(LPCSTR name) {
  const auto& s = console().shell;
  HDC dc = GetDC(s.window);
  // The palette is selected and realized on the window DC only while this thread has a focus
  // window.
  if (GetFocus()) {
    SelectPalette(dc, s.palette, FALSE);
    RealizePalette(dc);
  }
  HBITMAP bitmap = nullptr;
  // Only a display of exactly 8 bits per pixel takes the palette path, and it keeps the window DC
  // until the conversion is done.
  if (GetDeviceCaps(dc, BITSPIXEL) == 8) {
    bitmap = convert_through_palette(dc, name);
    ReleaseDC(s.window, dc);
  } else {
    ReleaseDC(s.window, dc);
    bitmap = static_cast<HBITMAP>(
        LoadImageA(s.instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  }
  return bitmap;
}

void copy_bitmap(HDC target, LPCSTR name, int x, int y, int width, int height) {
  HDC memory = console().shell.memory_dc;
  HBITMAP bitmap = load_panel_bitmap(name);
  if (!bitmap) return;
  // The shared memory DC from on_create holds the bitmap just for the blit, which copies from its
  // top-left corner. The previous selection goes back before the bitmap is deleted.
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(target, x, y, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
}

void copy_bitmap_to_window(int id, int x, int y, int width, int height) {
  HWND window = console().shell.window;
  HDC dc = GetDC(window);
  copy_bitmap(dc, id, x, y, width, height);
  ReleaseDC(window, dc);
}

void clear_rect(HDC target, int x, int y, int width, int height) {
  // BLACKNESS uses no source, so no source DC is given.
  BitBlt(target, x, y, width, height, nullptr, 0, 0, BLACKNESS);
}

}  // namespace ui
