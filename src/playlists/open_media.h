// "&Open..." of the three decks (commands 103, 105 and 112).
#pragma once

#include "platform/win32.h"

namespace playlists {

LRESULT on_open(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The same load without the dialog, for a file named elsewhere (dropped on the window, or named
// on the command line): into wave deck `number` (1 or 2), or into the MIDI deck. "LastDir" is
// left as it is. True when the deck holds the file afterwards.
bool open_wave_file(int number, const char* path);
bool open_midi_file(const char* path);

}  // namespace playlists
