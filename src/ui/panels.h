// The panels of the face: their tops, the console palette, and WM_PAINT.
#pragma once

#include "platform/win32.h"

namespace ui {

// Panel heights as they are shown (the MIDI, wave and CD bitmaps have one more row).
constexpr int mixer_height = 109;
constexpr int midi_height = 50;
constexpr int wave_height = 111;
constexpr int cd_height = 130;
constexpr int panel_width = 577;

// Recomputes the panel tops from the panel switches.
void compute_panel_tops();
// The client height of the shown panels.
int client_height();

// Builds the console palette from MIXERBMP's colour table and realizes it.
void build_palette();
void realize_palette();

LRESULT on_paint(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_set_focus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_query_new_palette(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_palette_changed(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace ui
