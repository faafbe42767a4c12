// The MIDI deck's controls: the MIDI menu (230), play, pause, stop, close, auto repeat, the
// show-information toggle, and the held steps of 1/100 of the file.
#pragma once

#include "platform/win32.h"

namespace decks {

// The step a held rewind or fast forward makes from `position` in a file of `length` ms.
long midi_step_target(long position, long length, bool forward);

// Command rows; each returns 0.
LRESULT on_midi_menu(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);         // 6001
LRESULT on_midi_stop(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);         // 6002
LRESULT on_midi_pause(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);        // 6003
LRESULT on_midi_play(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);         // 6004
LRESULT on_midi_close(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);        // 113
LRESULT on_midi_auto_repeat(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);  // 114
LRESULT on_midi_information(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);  // 115, 6009
// Held rows: 6005 back, 6006 forward, once per tick.
LRESULT on_midi_step(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace decks
