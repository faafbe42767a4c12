// The CD panel's transport commands: Play, Stop, Pause, Eject, Previous and Next, and the
// held Rewind and Fast forward.
#include <cstdio>

#include "cd/cd.h"
#include "cd/transport_internal.h"
#include "shell/commands.h"

namespace cd {
namespace {

MCI_GETDEVCAPS_PARMS capability_block;

// Every step of a held button moves this far.
constexpr int step_seconds = 5;
// Previous within this many seconds of a track's start goes to the entry before.
constexpr int restart_seconds = 3;

// Plays `track` from minutes:seconds to `end`, with the end's notice to the console window.
// From a track's start this is "play cdaudio from T:0:0 to T:M:S:F notify". The end keeps its
// frames: the range runs to the track's last sample, where the next track starts.
unsigned play_range(HWND hwnd, int track, int minutes, int seconds, Length end) {
  char command[96];
  std::snprintf(command, sizeof command, "play cdaudio from %d:%d:%d to %d:%d:%d:%d notify", track, minutes, seconds,
                track, end.minutes, end.seconds, end.frames);
  return send(command, hwnd);
}
unsigned play_track(HWND hwnd, int track) { return play_range(hwnd, track, 0, 0, track_length(track)); }

// Stop's and Eject's common part: the drive stops and parks at the first entry.
void stop_and_park() {
  auto& p = player();
  send("stop cdaudio");
  draw_play_state_lamp();
  p.order_position = 0;
  seek_to(active_list()[0]);
  show_position();
  draw_track_strip();
}

// Previous's and Next's end: the chosen entry plays if the drive was playing, else it is
// where the drive parks.
void go_to_entry(HWND hwnd) {
  const int track = current_track();
  if (mode() == MCI_MODE_PLAY) play_track(hwnd, track);
  else seek_to(track);
  show_position();
  draw_play_state_lamp();
  draw_track_strip();
}

}  // namespace

LRESULT on_play(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& p = player();
  if (!p.disc_present) {
    MessageBoxA(hwnd, "Audio CD not ready or not present.", nullptr, MB_OK);
    return 0;
  }
  if (mode() == MCI_MODE_PLAY) return 0;
  const int track = current_track();
  // An empty order (a program without entries) has nothing to play: trying would fail for
  // ever through the end-of-play handling.
  if (track < 1) return 0;
  unsigned error;
  if (p.pause) {
    p.pause = 0;
    const Length length = track_length(track);
    char command[64];
    std::snprintf(command, sizeof command, "play cdaudio to %d:%d:%d:%d notify", track, length.minutes, length.seconds,
                  length.frames);
    error = send(command, hwnd);
  } else {
    error = play_track(hwnd, track);
  }
  if (error) {
    // Handled as if the track had ended, so the end-of-play handling tries the next entry.
    p.play_failed = 1;
    ++p.failures_in_a_row;
    PostMessageA(hwnd, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(p.device_id));
  } else {
    p.failures_in_a_row = 0;
  }
  draw_play_state_lamp();
  draw_track_strip();
  return 0;
}

LRESULT on_stop(HWND, UINT, WPARAM, LPARAM) {
  auto& p = player();
  if (!p.disc_present) return 0;
  p.pause = 0;
  stop_and_park();
  return 0;
}

LRESULT on_pause(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& p = player();
  if (!p.disc_present) return 0;
  if (mode() == MCI_MODE_PLAY) {
    send("pause cdaudio");
    p.pause = 1;
    draw_play_state_lamp();
    draw_track_strip();
  } else if (p.pause) {
    PostMessageA(hwnd, WM_COMMAND, cmd::cd_play, 0);  // pressed again: resume
  }
  return 0;
}

LRESULT on_eject(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& p = player();
  p.pause = 0;
  if (p.disc_present) stop_and_park();
  capability_block = {};
  capability_block.dwItem = MCI_GETDEVCAPS_CAN_EJECT;
  p.last_error = mciSendCommandA(p.device_id, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM,
                                 reinterpret_cast<DWORD_PTR>(&capability_block));
  if (p.last_error || !capability_block.dwReturn) {
    MessageBoxA(hwnd, "The CD audio device can not eject the media.", nullptr, MB_OK);
    return 0;
  }
  if (mode() != MCI_MODE_OPEN) {
    send("set cdaudio door open");
    reset_disc();
    return 0;
  }
  if (p.door_opened) {
    p.door_opened = 0;
    send("set cdaudio door closed");  // the tick finds the disc
    return 0;
  }
  send("set cdaudio door open");
  reset_disc();  // sets the door-opened flag: the next Eject closes the door
  return 0;
}

LRESULT on_previous(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& p = player();
  if (!p.disc_present) return 0;
  p.pause = 0;
  const Position at = position();
  if (at.minutes == 0 && at.seconds < restart_seconds) {
    if (p.order_position == 0) p.order_position = entries(active_list()) - 1;
    else --p.order_position;
    if (p.order_position < 0) p.order_position = 0;  // an empty order
  }
  go_to_entry(hwnd);
  return 0;
}

LRESULT on_next(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& p = player();
  if (!p.disc_present) return 0;
  p.pause = 0;
  ++p.order_position;
  if (p.order_position >= entries(active_list())) p.order_position = 0;  // wraps, whatever the repeat mode
  go_to_entry(hwnd);
  return 0;
}

LRESULT on_fast_forward(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (!player().disc_present || mode() != MCI_MODE_PLAY) return 0;
  Position at = read_position();
  at.seconds += step_seconds;
  if (at.seconds >= 60) {
    at.seconds -= 60;
    ++at.minutes;
  }
  const Length end = track_length(current_track());
  if (at.minutes > end.minutes || (at.minutes == end.minutes && at.seconds >= end.seconds)) {
    at.minutes = end.minutes;
    at.seconds = end.seconds;
  }
  play_range(hwnd, at.track, at.minutes, at.seconds, end);
  show_position();
  return 0;
}

long wind_to(HWND hwnd, long target_ms) {
  if (!player().disc_present) return -1;
  const Position at = read_position();
  if (mode() != MCI_MODE_PLAY) return -1;
  // As the held buttons: the drive plays on from the new point of the same track, to its end.
  const Length end = track_length(current_track());
  const long end_ms = (end.minutes * 60L + end.seconds) * 1000L + end.frames * 1000L / 75;
  if (target_ms > end_ms) target_ms = end_ms;
  if (target_ms < 0) target_ms = 0;
  const long seconds = target_ms / 1000;
  play_range(hwnd, at.track, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60), end);
  show_position();
  return seconds * 1000;
}

LRESULT on_rewind(HWND hwnd, UINT, WPARAM, LPARAM) {
  if (!player().disc_present || mode() != MCI_MODE_PLAY) return 0;
  Position at = read_position();
  if (at.minutes == 0 && at.seconds < step_seconds) {
    at.seconds = 0;
  } else {
    at.seconds -= step_seconds;
    if (at.seconds < 0) {
      at.seconds += 60;
      --at.minutes;
    }
  }
  play_range(hwnd, at.track, at.minutes, at.seconds, track_length(current_track()));
  show_position();
  return 0;
}

}  // namespace cd
