// Drawing the mixer panel's dynamic elements: the panel-switch column's labels and lamps, the
// channel labels, the level meters and the balance marker. The mixer panel's top is client
// y 0, so everything here is at a fixed client position.
#include "mixer/mixer.h"
#include "shell/console.h"
#include "ui/bitmaps.h"

namespace mixer {
namespace {

// Switch-column labels and lamps are drawn from switch_rows, each row at one of two heights chosen
// by whether the 3D switch is available, and channel labels and meter bars are drawn from the
// channel table. Every public function gets the console window's DC, draws, and releases it. The
// mute lamp and the marker both read the selected channel, so select_channel redraws them after
// moving the highlight.
constexpr int lamp_x = 307;
constexpr int lamp_width = 4;
constexpr int lamp_height = 7;
constexpr int lamp_lit = 212;
constexpr int lamp_dark = 210;

// The balance window, and the one-pixel marker that stands in it.
constexpr int balance_bitmap = 231;
constexpr int balance_x = 427;
constexpr int balance_y = 43;
constexpr int balance_width = 46;
constexpr int balance_height = 6;
// This is the window's centre, 427 plus 23 of its 46 pixels; offsets from -22 to 22 put the marker
// at 428 to 472, inside the window.
constexpr int marker_centre_x = 450;
constexpr int marker_top = 44;
constexpr int marker_bottom = 48;  // excluded
constexpr COLORREF marker_colour = RGB(0, 255, 255);

// The panel-switch column: each row's label and lamp, in the plain layout and in the one with
// the 3D switch on top.
enum class Lamp { midi_panel, wave_panel, cd_panel, mute, three_d };
struct SwitchRow {
  Lamp lamp;
  int label;  // bitmap
  int label_x, label_width, label_height;
  int label_y, label_y_3d;
  int lamp_y, lamp_y_3d;
};
// In the 3D layout the other rows move down 8 or 9 pixels, leaving the top row to the 3D switch.
constexpr SwitchRow switch_rows[] = {
    {Lamp::midi_panel, 277, 283, 22, 9, 24, 33, 27, 36},
    {Lamp::wave_panel, 278, 283, 23, 9, 42, 51, 45, 53},
    {Lamp::cd_panel,   279, 289, 11, 9, 60, 69, 63, 71},
    {Lamp::mute,       280, 283, 23, 9, 78, 87, 81, 89},
    {Lamp::three_d,    276, 289, 11, 9, 15, 15, 17, 17},  // the 3D layout only
};

bool three_d_layout() { return console().mixer.three_d_available != 0; }

// The 3D row is skipped in the plain layout; every other row is always shown.
bool shown(const SwitchRow& row) { return row.lamp != Lamp::three_d || three_d_layout(); }

bool lit(Lamp lamp) {
  const auto& p = console().shell.panels;
  const State& m = console().mixer;
  switch (lamp) {
    case Lamp::midi_panel: return p.midi != 0;
    case Lamp::wave_panel: return p.wave != 0;
    case Lamp::cd_panel: return p.cd != 0;
    // This lamp follows the selected channel, so a new selection needs the lamps redrawn.
    case Lamp::mute: return m.channels[m.selected].mute != 0;
    case Lamp::three_d: return m.three_d_on != 0;
  }
  return false;
}

void draw_lamps(HDC dc) {
  const bool layout_3d = three_d_layout();
  for (const SwitchRow& row : switch_rows) {
    if (!shown(row)) continue;
    ui::copy_bitmap(dc, lit(row.lamp) ? lamp_lit : lamp_dark, lamp_x,
                    layout_3d ? row.lamp_y_3d : row.lamp_y, lamp_width, lamp_height);
  }
}

// Segment i sits at meter_y + i * pitch counted from the top, and the dark segments come first, so
// the lit part rises from the bottom: 14 dark leaves the lowest 2 lit. A muted channel draws its
// lit segments with the muted bitmap.
void draw_bar(HDC dc, const Channel& c, int x, unsigned value, unsigned minimum, unsigned step) {
  const int dark = dark_segments(value, minimum, step);
  const int lit_bitmap = c.mute ? c.muted_segment : c.lit_segment;
  for (int i = 0; i < meter_segments; ++i)
    ui::copy_bitmap(dc, i < dark ? c.dark_segment : lit_bitmap, x, c.meter_y + i * c.segment_pitch,
                    c.segment_width, c.segment_height);
}

void draw_meter(HDC dc, int channel) {
  const Channel& c = console().mixer.channels[channel];
  draw_bar(dc, c, c.meter_x, c.value_left, c.minimum_left, c.step_left);
  // A mono channel has only its left bar.
  if (c.channels == 2)
    draw_bar(dc, c, c.meter_x + c.right_bar_offset, c.value_right, c.minimum_right, c.step_right);
}

void draw_marker(HDC dc) {
  const State& m = console().mixer;
  // The window bitmap is copied first, so the marker's old column is erased before the new one is
  // filled.
  ui::copy_bitmap(dc, balance_bitmap, balance_x, balance_y, balance_width, balance_height);
  const int x = marker_centre_x + marker_position(m.channels[m.selected]);
  HBRUSH brush = CreateSolidBrush(marker_colour);
  // The fill is clipped to the one-pixel column; afterwards the clip is cleared and both GDI
  // objects are deleted.
  HRGN clip = CreateRectRgn(x, marker_top, x + 1, marker_bottom);
  SelectClipRgn(dc, clip);
  const RECT marker{x, marker_top, x + 1, marker_bottom};
  FillRect(dc, &marker, brush);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  DeleteObject(brush);
}

void draw_label(HDC dc, int channel, bool selected) {
  const Channel& c = console().mixer.channels[channel];
  ui::copy_bitmap(dc, selected ? c.selected_label : c.label, c.label_x, c.label_y, c.label_width,
                  c.label_height);
}

}  // namespace

void repaint() {
  HWND window = console().shell.window;
  HDC dc = GetDC(window);
  const bool layout_3d = three_d_layout();
  // Only the switch labels of rows shown in the current layout are drawn; of the channel labels,
  // only the selected one is drawn here.
  for (const SwitchRow& row : switch_rows)
    if (shown(row))
      ui::copy_bitmap(dc, row.label, row.label_x, layout_3d ? row.label_y_3d : row.label_y,
                      row.label_width, row.label_height);
  draw_lamps(dc);
  draw_label(dc, console().mixer.selected, true);
  for (int i = 0; i < channel_count; ++i) draw_meter(dc, i);
  draw_marker(dc);
  ReleaseDC(window, dc);
}

void redraw_lamps() {
  HWND window = console().shell.window;
  HDC dc = GetDC(window);
  draw_lamps(dc);
  ReleaseDC(window, dc);
}

void redraw_meter(int channel) {
  HWND window = console().shell.window;
  HDC dc = GetDC(window);
  draw_meter(dc, channel);
  ReleaseDC(window, dc);
}

void redraw_marker() {
  HWND window = console().shell.window;
  HDC dc = GetDC(window);
  draw_marker(dc);
  ReleaseDC(window, dc);
}

void select_channel(int channel) {
  State& m = console().mixer;
  HWND window = console().shell.window;
  HDC dc = GetDC(window);
  // The highlight is taken off the old channel before selected changes, then put on the new one.
  draw_label(dc, m.selected, false);
  m.selected = channel;
  draw_label(dc, m.selected, true);
  ReleaseDC(window, dc);
  redraw_lamps();
  redraw_marker();
}

}  // namespace mixer
