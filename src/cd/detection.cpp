// The CD player's knowledge of the disc: detection, the disc reset, the tick's door watch and
// position digits, the end of a play range, and the status queries every operation uses.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cd/cd.h"
#include "cd/transport_internal.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/shell.h"

namespace cd {
namespace {

// The parameter blocks of the CD player's command messages, one of each for the whole run.
MCI_STATUS_PARMS status_block;
MCI_SET_PARMS set_block;

DWORD status_value(DWORD item, DWORD flags = 0, DWORD track = 0) {
  auto& p = player();
  status_block = {};
  status_block.dwItem = item;
  status_block.dwTrack = track;
  p.last_error = mciSendCommandA(p.device_id, MCI_STATUS, MCI_STATUS_ITEM | flags,
                                 reinterpret_cast<DWORD_PTR>(&status_block));
  return p.last_error ? 0 : static_cast<DWORD>(status_block.dwReturn);
}

// Parks the drive at an entry: playback ends there.
void park(int track) {
  seek_to(track);
  draw_play_state_lamp();
  draw_track_strip();
  show_position();
}

}  // namespace

State& player() { return console().cd; }

unsigned send(const char* command, HWND callback) {
  return player().last_error = mciSendStringA(command, nullptr, 0, callback);
}

TrackList& active_list() {
  auto& p = player();
  switch (p.active_order) {
    case Order::shuffle: return p.shuffle_order;
    case Order::program: return p.program;
    case Order::normal: break;
  }
  return p.normal_order;
}

int entries(const TrackList& list) {
  int n = 0;
  while (n < static_cast<int>(list.size()) && list[static_cast<std::size_t>(n)] != -1) ++n;
  return n;
}

int current_track() {
  const auto& p = player();
  const TrackList& list = active_list();
  if (p.order_position < 0 || p.order_position >= entries(list)) return -1;
  return list[static_cast<std::size_t>(p.order_position)];
}

Length track_length(int track) {
  const DWORD msf = status_value(MCI_STATUS_LENGTH, MCI_TRACK, static_cast<DWORD>(track));
  return {MCI_MSF_MINUTE(msf), MCI_MSF_SECOND(msf), MCI_MSF_FRAME(msf)};
}

DWORD mode() { return status_value(MCI_STATUS_MODE); }

Position read_position() {
  const DWORD tmsf = status_value(MCI_STATUS_POSITION);
  return {MCI_TMSF_TRACK(tmsf), MCI_TMSF_MINUTE(tmsf), MCI_TMSF_SECOND(tmsf)};
}

Position position() {
  auto& p = player();
  if (!p.disc_present) return {};
  DWORD flags = 0;
  if (p.start_position) {
    flags = MCI_STATUS_START;
    p.start_position = 0;
  }
  const DWORD tmsf = status_value(MCI_STATUS_POSITION, flags);
  return {MCI_TMSF_TRACK(tmsf), MCI_TMSF_MINUTE(tmsf), MCI_TMSF_SECOND(tmsf)};
}

void seek_to(int track) {
  char command[48];
  std::snprintf(command, sizeof command, "seek cdaudio to %d", track);
  send(command);
}

void detect_disc() {
  auto& p = player();
  if (!p.device_open) {
    if (send("open cdaudio")) {
      draw_dashes();
      p.disc_present = 0;
      return;
    }
    p.device_open = 1;
    p.device_id = mciGetDeviceIDA("cdaudio");
  }
  if (mode() == MCI_MODE_OPEN) {
    p.start_position = 1;
    draw_dashes();
    return;
  }
  if (!status_value(MCI_STATUS_MEDIA_PRESENT)) {
    draw_dashes();
    p.disc_present = 0;
    return;
  }
  p.disc_present = 1;
  p.door_opened = 0;
  p.device_id = mciGetDeviceIDA("cdaudio");
  set_block = {};
  set_block.dwTimeFormat = MCI_FORMAT_TMSF;
  p.last_error = mciSendCommandA(p.device_id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set_block));
  // An audio disc holds at most 99 tracks; the lists have room for 128.
  p.track_count = std::clamp(static_cast<int>(status_value(MCI_STATUS_NUMBER_OF_TRACKS)), 0, track_list_room);
  look_up_disc();
  for (int t = 0; t < p.track_count; ++t) p.normal_order[static_cast<std::size_t>(t)] = t + 1;
  p.normal_order[static_cast<std::size_t>(p.track_count)] = -1;
  p.active_order = Order::normal;
  empty_list(p.shuffle_order);
  p.play_mode = play_normal;
  p.repeat_mode = repeat_off;
  p.order_position = 0;
  p.failures_in_a_row = 0;
  p.last_error = mciSendCommandA(p.device_id, MCI_SEEK, MCI_SEEK_TO_START, 0);
  show_position();
  draw_play_mode_lamp();
  draw_repeat_lamp();
  draw_track_strip();
  if (p.play_on_arrival) {
    const bool due = static_cast<std::int32_t>(p.play_on_arrival - GetTickCount()) > 0;
    p.play_on_arrival = 0;
    if (due) PostMessageA(console().shell.window, WM_COMMAND, cmd::cd_play, 0);
  }
}

void change_disc(HWND hwnd, const char* image, bool play) {
  auto& p = player();
  char current[PATH_MAX] = "";
  GetPrivateProfileStringA("Devices", "CD", "", current, sizeof current, shell::settings_file);
  if (std::strcmp(current, image) == 0 && p.disc_present) {
    // The disc is already in: it plays from where it stands, as Play would.
    if (play) PostMessageA(hwnd, WM_COMMAND, cmd::cd_play, 0);
    return;
  }
  // The device follows the setting; the load takes a few ticks (an image on a slow mount is
  // given up after 3 s).
  WritePrivateProfileStringA("Devices", "CD", image, shell::settings_file);
  constexpr std::uint32_t load_time_ms = 10000;
  p.play_on_arrival = play ? std::max<std::uint32_t>(GetTickCount() + load_time_ms, 1) : 0;
}

void reset_disc() {
  auto& p = player();
  p.disc_present = 0;
  p.track_count = 0;
  p.play_mode = play_normal;
  p.disc_known = 0;
  empty_list(p.normal_order);
  empty_list(p.shuffle_order);
  empty_list(p.program);
  p.door_opened = 1;
  draw_play_state_lamp();
  draw_play_mode_lamp();
  draw_track_strip();
}

void tick() {
  auto& p = player();
  if (!p.disc_present) {
    detect_disc();
    if (!p.disc_present) return;
  }
  const DWORD m = mode();
  if (m == MCI_MODE_OPEN) {
    reset_disc();
    return;
  }
  if (m == MCI_MODE_PLAY) {
    const Position at = read_position();
    draw_digits(at.track, at.minutes, at.seconds);
  }
}

void end_of_play(HWND hwnd) {
  auto& p = player();
  if (!p.disc_present) return;  // the disc went away: nothing follows its last range
  if (p.play_failed) {
    p.play_failed = 0;
    if (p.repeat_mode == repeat_track) {
      park(current_track());  // a track that cannot be played is not retried
      return;
    }
    // A whole round of entries that cannot be played ends playback instead of trying them
    // again forever.
    if (p.failures_in_a_row >= std::max(entries(active_list()), 1)) {
      p.failures_in_a_row = 0;
      p.order_position = 0;
      park(active_list()[0]);
      return;
    }
  } else if (p.repeat_mode == repeat_track) {
    SendMessageA(hwnd, WM_COMMAND, cmd::cd_play, 0);
    return;
  }
  ++p.order_position;
  if (p.order_position >= entries(active_list())) {
    p.order_position = 0;
    if (p.repeat_mode != repeat_all) {
      p.failures_in_a_row = 0;
      park(active_list()[0]);
      return;
    }
  }
  SendMessageA(hwnd, WM_COMMAND, cmd::cd_play, 0);
}

}  // namespace cd
