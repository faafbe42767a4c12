// What the desktop hands the console beyond the mouse: media keys and the desktop's media
// controls (WM_APPCOMMAND), files dropped on the window (WM_DROPFILES), a command line (the
// console's own, or a second instance's as WM_COPYDATA), and the media session through which
// the desktop shows what the console plays.
#pragma once

#include "platform/win32.h"

namespace shell {

// The sources an application command can drive: the one the person last started or worked.
constexpr int source_cd = 0;
constexpr int source_deck1 = 1;
constexpr int source_deck2 = 2;
constexpr int source_midi = 3;

// Called by the command dispatch after a command ran: remembers the source it belongs to.
void note_source(int command);
// Start-up: the window accepts dropped files and the media session is registered.
void join_desktop(HWND hwnd);
// Loads the files of a command line as drag and drop would and plays the first of them.
void open_command_line(LPCSTR command_line);
// Tells the media session what plays now, when that differs from what it was last told. The
// tick calls it.
void report_media_session();

// A device ended what it played or recorded with a failure (the sound device went away with
// no other to take its place): the deck or the CD player that drove it stops cleanly, a
// recording is kept, and the next Play tries the sound device again.
void device_failed(HWND hwnd, unsigned device_id);

LRESULT on_app_command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Where a file dropped at a client point would go: the source whose deck or player takes it
// (the deck under the pointer, the MIDI deck for a MIDI file on its panel, the CD player for a
// cue sheet on its panel), or -1 when it does not belong there.
int drop_target(POINT at, const char* path);
LRESULT on_drop_files(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_query_drop_files(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_copy_data(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The media session's questions and moves (position, volume) for the source last used.
LRESULT on_media_session(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace shell
