// Hot spots: the areas of the panel backgrounds that answer clicks (menu slots, displays,
// channel labels), the cursor over them, and dragging the captionless window from anywhere else.
#include <array>

#include "shell/commands.h"
#include "shell/console.h"
#include "ui/buttons.h"

namespace ui {
namespace {

enum Panel { mixer_panel, midi_panel, wave_panel, cd_panel };

struct HotSpot {
  Panel panel;
  int command;
  int parameter;
  int x, y, width, height;
  int enabled;
};

// Scanned in order; the first row that answers wins.
constexpr std::array<HotSpot, 12> hot_spots{{
    {wave_panel,  cmd::deck1_menu,        0, 134, 39,  38,  4, 1},
    {wave_panel,  cmd::deck1_information, 0,  48, 45, 126, 43, 1},
    {wave_panel,  cmd::deck2_menu,        0, 195, 39,  38,  4, 1},
    {wave_panel,  cmd::deck2_information, 0, 193, 45, 126, 43, 1},
    {midi_panel,  cmd::midi_menu,         0, 299, 22,  35, 25, 1},
    {midi_panel,  cmd::midi_information,  0,  38,  5, 242, 43, 1},
    {mixer_panel, cmd::channel_select,    0,  55, 24,  35, 76, 1},
    {mixer_panel, cmd::channel_select,    1, 103, 24,  22, 76, 1},
    {mixer_panel, cmd::channel_select,    2, 139, 24,  23, 76, 1},
    {mixer_panel, cmd::channel_select,    3, 176, 24,  21, 76, 1},
    {mixer_panel, cmd::channel_select,    4, 211, 24,  23, 76, 1},
    {mixer_panel, cmd::channel_select,    5, 249, 24,  17, 76, 1},
}};

// The mixer panel falls to the default case and is always on; the other three follow the shell's
// panel flags.
bool panel_on(Panel p) {
  const auto& s = console().shell.panels;
  switch (p) {
    case midi_panel:
      return s.midi != 0;
    case wave_panel:
      return s.wave != 0;
    case cd_panel:
      return s.cd != 0;
    default:
      return true;
  }
}

// Tops come from console().ui.tops, which compute_panel_tops fills, so it must have run since the
// last panel change.
int panel_top(Panel p) {
  const auto& t = console().ui.tops;
  switch (p) {
    case midi_panel:
      return t.midi;
    case wave_panel:
      return t.wave;
    case cd_panel:
      return t.cd;
    default:
      return t.mixer;
  }
}

}  // namespace

int hot_spot_count() { return static_cast<int>(hot_spots.size()); }

// Fails for an out-of-range row, a disabled row or a hidden panel; otherwise gives the area in
// client coordinates. If the wave panel's top is 100, deck1_menu gives RECT{134, 139, 172, 143}.
bool hot_spot_place(int row, int* panel, Hit* hit, RECT* area) {
  if (row < 0 || row >= hot_spot_count()) return false;
  const HotSpot& h = hot_spots[static_cast<std::size_t>(row)];
  if (!h.enabled || !panel_on(h.panel)) return false;
  const int top = panel_top(h.panel) + h.y;
  *panel = h.panel;
  *hit = Hit{h.command, h.parameter};
  *area = RECT{h.x, top, h.x + h.width, top + h.height};
  return true;
}

// The rows are scanned in table order and the first enabled row on a shown panel that contains the
// point wins. With the strict bounds, deck1_menu (x 134, width 38) answers x from 135 to 171 only.
bool hit_test(int x, int y, Hit* hit) {
  for (const HotSpot& h : hot_spots) {
    if (!h.enabled || !panel_on(h.panel)) continue;
    int top = panel_top(h.panel) + h.y;
    // Strict on all four sides: the border pixels do not answer.
    if (h.x < x && x < h.x + h.width && top < y && y < top + h.height) {
      *hit = Hit{h.command, h.parameter};
      return true;
    }
  }
  return false;
}

// A press outside every hot spot is passed on as WM_NCLBUTTONDOWN with HTCAPTION, so the system
// drags the window as if its caption had been grabbed.
LRESULT on_left_button_down(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  Hit hit;
  if (hit_test(LOWORD(static_cast<std::uintptr_t>(lparam)), HIWORD(static_cast<std::uintptr_t>(lparam)), &hit))
    PostMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(hit.command), hit.parameter);
  else
    DefWindowProcA(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, lparam);
  return 0;
}

// ui.hand records which cursor the class holds, so SetClassLongPtrA runs only when the pointer
// crosses a hot spot's edge. The cursor is set on the window class, not on this one window.
LRESULT on_mouse_move(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  auto& ui = console().ui;
  const auto& s = console().shell;
  Hit hit;
  bool over = hit_test(LOWORD(static_cast<std::uintptr_t>(lparam)), HIWORD(static_cast<std::uintptr_t>(lparam)), &hit);
  if (over && !ui.hand) {
    SetClassLongPtrA(hwnd, GCL_HCURSOR, reinterpret_cast<std::uintptr_t>(s.hand_cursor));
    ui.hand = 1;
  } else if (!over && ui.hand) {
    SetClassLongPtrA(hwnd, GCL_HCURSOR, reinterpret_cast<std::uintptr_t>(s.arrow_cursor));
    ui.hand = 0;
  }
  return 0;
}

}  // namespace ui
