// The stacked panels: their tops, the console palette and painting the face.
#include "ui/panels.h"

#include <cstring>

#include "cd/cd.h"
#include "decks/decks.h"
#include "mixer/mixer.h"
#include "shell/console.h"
#include "ui/bitmaps.h"

namespace ui {
namespace {

// A 256-entry LOGPALETTE needs 4 + 256 * 4 = 1028 bytes, so this block has room to spare.
constexpr std::size_t palette_block_bytes = 8192;
// The logo rectangle, in mixer-panel coordinates.
constexpr int logo_x = 518;
constexpr int logo_y = 60;
constexpr int logo_width = 50;
constexpr int logo_height = 35;

}  // namespace

// The panels stack in a fixed order, and a hidden one adds no height. With MIDI off and wave on,
// wave sits at mixer_height and cd at mixer_height + wave_height. The MIDI top stays mixer_height
// even while that panel is hidden.
void compute_panel_tops() {
  const auto& p = console().shell.panels;
  auto& t = console().ui.tops;
  t.mixer = 0;
  t.midi = mixer_height;
  t.wave = mixer_height + (p.midi ? midi_height : 0);
  t.cd = t.wave + (p.wave ? wave_height : 0);
  t.foot = t.cd + (p.cd ? cd_height : 0);
}

// Gives the same sum as tops.foot, but is worked out afresh from the panel flags.
int client_height() {
  const auto& p = console().shell.panels;
  return mixer_height + (p.midi ? midi_height : 0) + (p.wave ? wave_height : 0) +
         (p.cd ? cd_height : 0);
}

// The palette is built from MIXERBMP's 256-entry colour table, and each rgbReserved byte goes into
// peFlags. The bitmap and its DC are freed before the palette is made. If the allocation fails,
// s.palette is left as it was.
void build_palette() {
  auto& s = console().shell;
  HBITMAP mixer = static_cast<HBITMAP>(
      LoadImageA(s.instance, "MIXERBMP", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, mixer);
  RGBQUAD table[256] = {};
  GetDIBColorTable(dc, 0, 256, table);
  SelectObject(dc, previous);
  DeleteObject(mixer);
  DeleteDC(dc);

  // A moveable block must be locked to get a pointer, then unlocked before it is freed.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, palette_block_bytes);
  if (!block) return;
  auto* palette = static_cast<LOGPALETTE*>(LocalLock(block));
  palette->palVersion = 0x300;
  palette->palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue,
                                           table[i].rgbReserved};
  s.palette = CreatePalette(palette);
  LocalUnlock(block);
  LocalFree(block);

  HDC window_dc = GetDC(s.window);
  SelectPalette(window_dc, s.palette, FALSE);
  RealizePalette(window_dc);
  ReleaseDC(s.window, window_dc);
}

// The window is invalidated without erasing, so the whole face repaints with the newly realized
// colours.
void realize_palette() {
  const auto& s = console().shell;
  HDC dc = GetDC(s.window);
  SelectPalette(dc, s.palette, FALSE);
  RealizePalette(dc);
  InvalidateRect(s.window, nullptr, FALSE);
  ReleaseDC(s.window, dc);
}

// The backgrounds are copied inside BeginPaint/EndPaint. The moving parts are drawn after EndPaint
// so that they land on top of those backgrounds.
LRESULT on_paint(HWND hwnd, UINT, WPARAM, LPARAM) {
  const auto& p = console().shell.panels;
  const auto& t = console().ui.tops;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RealizePalette(dc);
  copy_bitmap(dc, "MIXERBMP", 0, t.mixer, panel_width, mixer_height);
  if (p.midi) copy_bitmap(dc, "MIDIBMP", 0, t.midi, panel_width, midi_height);
  if (p.wave) copy_bitmap(dc, "WAVEBMP", 0, t.wave, panel_width, wave_height);
  if (p.cd) copy_bitmap(dc, "CDPLYBMP", 0, t.cd, panel_width, cd_height);
  // The logo place of the mixer panel shows the maker's logo while any media panel is on.
  copy_bitmap(dc, (p.cd || p.wave || p.midi) ? "OEMLOGOBMP" : "NOLOGOBMP", logo_x,
              t.mixer + logo_y, logo_width, logo_height);
  UpdateColors(dc);
  EndPaint(hwnd, &ps);
  mixer::repaint();
  // The dynamic elements of each shown panel, each part with its own window DC.
  if (p.cd) cd::repaint();
  if (p.midi) decks::paint_midi_panel();
  decks::paint_wave_panel();
  return 0;
}

LRESULT on_set_focus(HWND, UINT, WPARAM, LPARAM) {
  realize_palette();
  return 0;
}

// Returning 1 tells the system this window realized its palette.
LRESULT on_query_new_palette(HWND, UINT, WPARAM, LPARAM) {
  realize_palette();
  return 1;
}

// wparam is the window whose palette changed; skipping our own change keeps realizing from
// triggering itself again.
LRESULT on_palette_changed(HWND hwnd, UINT, WPARAM wparam, LPARAM) {
  if (reinterpret_cast<HWND>(wparam) == hwnd) return 0;
  realize_palette();
  return 0;
}

}  // namespace ui
