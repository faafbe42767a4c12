// The mixer: the device model over the mixer API (open, close, reads, writes, change notices)
// and the mixer panel (drawing and commands). Handlers have the window-procedure shape.
#pragma once

#include "mixer/levels.h"
#include "mixer/mixer_state.h"
#include "platform/win32.h"

namespace mixer {

// ---- the device model ------------------------------------------------------------------------
// Opens mixer device 0 with the console window as its callback and fills the channel table and
// the control store. False, with everything released, when it cannot be opened.
bool open();
// Closes the device and frees the control store.
void close();

// Reads and writes between a channel record and the device. Failures are not reported; a
// control the line lacks reads and writes nothing.
void read_volume(int channel);
void write_volume(int channel);
void read_mute(int channel);
void write_mute(int channel);
void read_3d();
void write_3d();

// MM_MIXM_CONTROL_CHANGE: lParam is the control that changed.
LRESULT on_control_change(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// ---- the mixer panel's drawing ------------------------------------------------------------------
// Everything dynamic on the mixer panel (after WM_PAINT has drawn the background).
void repaint();
void redraw_lamps();
void redraw_meter(int channel);
void redraw_marker();

// ---- operations --------------------------------------------------------------------------------
// One volume step on a channel, written and shown; nothing when a side is at its limit. Used by
// the mixer panel and by the volume buttons of the other panels.
void step_volume(int channel, Direction direction);
void select_channel(int channel);

// ---- commands ----------------------------------------------------------------------------------
LRESULT on_panel_switch(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);  // 5001-5003
LRESULT on_mute(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);          // 5004
LRESULT on_volume_up(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);     // 5005
LRESULT on_volume_down(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);   // 5006
LRESULT on_channel_previous(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);  // 5009
LRESULT on_channel_next(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);      // 5010
LRESULT on_channel_select(HWND hwnd, UINT message, WPARAM command, LPARAM channel);   // 5012
LRESULT on_3d(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);                // 5000

// Held buttons (once per tick while pressed): the balance buttons 5007 and 5008, and the
// volume buttons of the MIDI (6007, 6008), wave (7006, 7007) and CD (8009, 8010) panels, each on
// its panel's channel.
LRESULT held_balance_step(HWND hwnd, UINT message, WPARAM command, LPARAM lparam);
template <int channel, Direction direction>
LRESULT held_volume_step(HWND, UINT, WPARAM, LPARAM) {
  step_volume(channel, direction);
  return 0;
}

}  // namespace mixer
