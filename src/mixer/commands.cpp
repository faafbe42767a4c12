// The mixer panel's commands: panel switches, mute, volume and balance steps, channel select
// and the 3D switch.
#include "mixer/mixer.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "ui/buttons.h"
#include "ui/panels.h"

namespace mixer {
namespace {

State& state() { return console().mixer; }

}  // namespace

void step_volume(int channel, Direction direction) {
  if (!volume_step(state().channels[channel], direction)) return;
  write_volume(channel);
  redraw_meter(channel);
}

LRESULT on_panel_switch(HWND hwnd, UINT, WPARAM command, LPARAM) {
  auto& panels = console().shell.panels;
  int* panel = nullptr;
  int stop = 0;
  switch (command) {
    case cmd::midi_panel: panel = &panels.midi; stop = cmd::midi_stop; break;
    case cmd::wave_panel: panel = &panels.wave; stop = cmd::wave_stop; break;
    case cmd::cd_panel:   panel = &panels.cd;   stop = cmd::cd_stop;   break;
    default: return 0;
  }
  *panel = !*panel;
  // What plays in a panel stops before the panel goes.
  if (!*panel) SendMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(stop), 0);
  ui::compute_panel_tops();
  // The top-left corner stays and the bottom edge moves; the class styles repaint it all.
  SetWindowPos(hwnd, nullptr, 0, 0, shell::window_width, ui::client_height() + 2,
               SWP_NOMOVE | SWP_NOZORDER);
  ui::relay_child_buttons();  // a group that cannot be made is left out; the switch stands
  redraw_lamps();
  return 0;
}

LRESULT on_mute(HWND, UINT, WPARAM, LPARAM) {
  State& m = state();
  Channel& c = m.channels[m.selected];
  c.mute = !c.mute;
  redraw_lamps();
  write_mute(m.selected);
  redraw_meter(m.selected);
  return 0;
}

LRESULT on_volume_up(HWND, UINT, WPARAM, LPARAM) {
  step_volume(state().selected, Direction::up);
  redraw_marker();
  return 0;
}

LRESULT on_volume_down(HWND, UINT, WPARAM, LPARAM) {
  step_volume(state().selected, Direction::down);
  redraw_marker();
  return 0;
}

LRESULT on_channel_previous(HWND, UINT, WPARAM, LPARAM) {
  select_channel((state().selected + channel_count - 1) % channel_count);
  return 0;
}

LRESULT on_channel_next(HWND, UINT, WPARAM, LPARAM) {
  select_channel((state().selected + 1) % channel_count);
  return 0;
}

LRESULT on_channel_select(HWND, UINT, WPARAM, LPARAM channel) {
  // The label hot spots send 0 to 5; anything else names no channel.
  if (channel < 0 || channel >= channel_count) return 0;
  select_channel(static_cast<int>(channel));
  return 0;
}

LRESULT on_3d(HWND, UINT, WPARAM, LPARAM) {
  State& m = state();
  m.three_d_on = !m.three_d_on;
  write_3d();
  redraw_lamps();
  return 0;
}

LRESULT held_balance_step(HWND, UINT, WPARAM command, LPARAM) {
  State& m = state();
  const Side side = command == static_cast<WPARAM>(cmd::balance_left) ? Side::left : Side::right;
  if (!balance_step(m.channels[m.selected], side)) return 0;
  write_volume(m.selected);
  redraw_marker();
  redraw_meter(m.selected);
  return 0;
}

}  // namespace mixer
