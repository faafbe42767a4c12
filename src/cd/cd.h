// The CD player: the operations the rest of the console calls. Transport (detection, the
// tick, the panel's commands, the end of play), the status queries, and the display's draws.
// Everything runs on the console window's thread.
#pragma once

#include "cd/cd_state.h"
#include "platform/win32.h"

namespace cd {

// ---- transport ---------------------------------------------------------------------------------
// Opens the device if needed and loads the disc if one is there (start-up, and the tick while
// no disc is present).
void detect_disc();
// The disc named by the "CD" setting becomes `image` (a disc image or a rip's cue sheet): the
// player changes discs as if the tray had been opened and closed. With `play` the disc plays as
// soon as it has loaded (within a few seconds; one that cannot be loaded has its error told by
// the device).
void change_disc(HWND hwnd, const char* image, bool play);
// The disc went away (Eject, the door found open): the player forgets it.
void reset_disc();
// Every tick while the CD panel is shown: detection, the door watch, the position digits.
void tick();
// A play range of the CD device ended on its own (its success notice).
void end_of_play(HWND hwnd);

// Commands 8001 to 8006; each returns 0.
LRESULT on_play(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_stop(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_pause(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_eject(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_previous(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_next(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Held buttons 8007 and 8008: one step of five seconds per tick while playing.
LRESULT on_rewind(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_fast_forward(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The disc database's lookup at detection, once the track count is known: the disc id, the
// disc-known flag and the program list.
void look_up_disc();

// ---- queries -------------------------------------------------------------------------------------
struct Length {
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
};
struct Position {
  int track = 0;
  int minutes = 0;
  int seconds = 0;
};
// While the drive plays: it plays on from `target_ms` into the current track (clamped to the
// track, to the second), as the held Rewind and Fast forward do. The position reached in
// milliseconds; -1 when it does not play.
long wind_to(HWND hwnd, long target_ms);
// A track's length (MSF); zeros when the device does not answer.
Length track_length(int track);
// Where the drive stands (TMSF); only with a disc.
Position position();
// The device's mode (MCI_MODE_PLAY, MCI_MODE_PAUSE, MCI_MODE_OPEN, ...); 0 when it does not answer.
DWORD mode();
// The list that playback follows, and its current track.
TrackList& active_list();
int current_track();
// Entries of a list before its end mark.
int entries(const TrackList& list);

// ---- display ----------------------------------------------------------------------------------
// Six digits: track, minutes, seconds (0..99 each); (88, 88, 88) draws dashes.
void draw_digits(int track, int minutes, int seconds);
void draw_dashes();
// The position digits, when a disc is there.
void show_position();
void draw_play_state_lamp();
void draw_play_mode_lamp();
void draw_repeat_lamp();
// The 4 x 4 grid of the active order's page and the title line.
void draw_track_strip();
// After WM_PAINT, when the CD panel is on.
void repaint();

}  // namespace cd
