// GDI: device contexts, bitmaps and DIB sections, palettes, fonts and text, brushes, pens and
// regions, drawn into a framebuffer per top-level window. Included through platform/win32.h.
#pragma once

// BeginPaint fills this and EndPaint takes it back; rcPaint is the part of the client area that
// needs drawing, and hdc is valid only between those two calls.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// A DC from GetDC goes back through ReleaseDC with the same window; BeginPaint's goes back through
// EndPaint instead.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object that was selected before. Select it back before the DC is deleted or the new
// object is freed with DeleteObject.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

constexpr int BITSPIXEL = 12;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
// A bit in GetDeviceCaps(dc, RASTERCAPS): test it with &, not with ==.
constexpr int RC_PALETTE = 0x0100;
int GetDeviceCaps(HDC dc, int index);

// ---- bitmaps -----------------------------------------------------------------------------
struct RGBQUAD {
  // Blue comes first here, unlike PALETTEENTRY, so the two cannot be copied into each other byte
  // for byte.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // A positive height stores rows bottom-up; a negative one stores them top-down.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // Rows of DIB bits are padded to a multiple of 4 bytes. For example, 10 pixels at 24 bits take
  // 30 bytes and are stored as 32.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // A full 8-bit table has 256 entries at 4 bytes each: 1024 bytes behind the header.
  RGBQUAD bmiColors[1];  // callers allocate room for the colour table behind the header
};
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
HGDIOBJ LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
UINT GetDIBColorTable(HDC dc, UINT start, UINT entries, RGBQUAD* colors);

// SRCCOPY copies the source, while BLACKNESS and WHITENESS fill the target and ignore the source.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y,
            DWORD rop);

// ---- palettes ------------------------------------------------------------------------------
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  // Set palVersion to 0x300.
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // callers allocate palNumEntries entries
};
HPALETTE CreatePalette(const LOGPALETTE* palette);
// RealizePalette must follow SelectPalette before the palette's colours take effect on the DC.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
UINT RealizePalette(HDC dc);
BOOL UpdateColors(HDC dc);

// ---- colours, fonts and text ------------------------------------------------------------------
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// Combine one horizontal flag with one vertical flag, e.g. TA_CENTER | TA_BOTTOM = 14. TA_CENTER
// (6) contains TA_RIGHT's bit and TA_BASELINE (24) contains TA_BOTTOM's, so compare after masking
// with 6 or with 24, not by testing single bits.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC dc, UINT align);

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD VARIABLE_PITCH = 2;
// Pitch and family share one argument, e.g. VARIABLE_PITCH | FF_SWISS = 0x22.
constexpr DWORD FF_ROMAN = 0x10;
constexpr DWORD FF_SWISS = 0x20;
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const int* dx);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
struct SIZE {
  LONG cx;
  LONG cy;
};
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);

// ---- brushes, pens, shapes and regions -------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF color);
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
HPEN CreatePen(int style, int width, COLORREF color);
// Stock objects come from GetStockObject and are never passed to DeleteObject.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
HGDIOBJ GetStockObject(int index);
// The current pen draws the outline and the current brush fills the inside; select NULL_PEN or
// NULL_BRUSH to leave out either one.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// The focus mark: a dotted rectangle just inside `rect`, of alternating black and white dots so
// that it shows on any face. Drawn over what is there (drawing it again changes nothing); what
// was beneath comes back when the face is drawn again.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
// The right and bottom edges of `rect` are not filled.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

HRGN CreateRectRgn(int left, int top, int right, int bottom);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
// CombineRgn and SelectClipRgn return one of these; ERROR_REGION (0) means the call failed.
constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
int SelectClipRgn(HDC dc, HRGN region);
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_DIFF = 4;
// `dest` must already be a region, e.g. from CreateRectRgn; RGN_DIFF keeps what is in `a` but not
// in `b`.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);

// ---- drawing owner-drawn items ------------------------------------------------------------
constexpr UINT ODT_BUTTON = 4;
// itemAction tells what prompted the draw, either a whole redraw or a change of selection or
// focus; itemState gives the ODS_ bits as they stand now.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_NOFOCUSRECT = 0x0200;  // the keyboard cues are hidden: no focus mark
// hDC is ready to draw into and the drawing belongs inside rcItem.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  std::uintptr_t itemData;
};
