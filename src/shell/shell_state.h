// The shell's process-wide records: the console window, its panel switches, the tick timer,
// cursors, the shared memory DC, the fonts and the palette.
#pragma once

#include "platform/win32.h"

namespace shell {

struct PanelSwitches {
  int cd = 1;    // CD panel shown
  int wave = 1;  // wave panel shown
  int midi = 1;  // MIDI panel shown
};

struct Fonts {
  HFONT cd_a = nullptr;  // CD panel texts, height 14
  HFONT cd_b = nullptr;  // CD panel texts, height 13
  HFONT wave = nullptr;  // wave deck displays, height 14
  HFONT midi = nullptr;  // MIDI deck display, height 13
};

struct State {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  PanelSwitches panels;
  UINT_PTR tick_timer = 0;  // what SetTimer returned; 0 = not set
  HCURSOR hand_cursor = nullptr;
  HCURSOR arrow_cursor = nullptr;
  HDC memory_dc = nullptr;  // every bitmap is selected here before it is copied
  Fonts fonts;
  HPALETTE palette = nullptr;
  int palette_pending = 1;  // the palette is built at the first start only
  // The 3D space and depth levels; nothing changes them.
  unsigned char space_level = 4;
  unsigned char depth_level = 4;
  // What media keys and the desktop's media controls drive: the source the person last started
  // or worked (0 the CD player, 1 deck 1, 2 deck 2, 3 the MIDI deck).
  int media_source = 0;
};

}  // namespace shell
