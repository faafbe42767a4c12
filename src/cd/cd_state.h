// The CD player's process-wide records.
#pragma once

#include <array>
#include <cstdint>

namespace cd {

// Track numbers ended by -1, with room for 128 entries and the end mark.
constexpr int track_list_room = 128;
using TrackList = std::array<std::int32_t, track_list_room + 1>;

inline void empty_list(TrackList& list) { list[0] = -1; }

// Which of the three lists playback follows.
enum class Order { normal, shuffle, program };

// Play modes and repeat modes, as the lamps show them.
constexpr int play_normal = 0;
constexpr int play_shuffle = 1;
constexpr int play_program = 2;
constexpr int repeat_off = 0;
constexpr int repeat_track = 1;
constexpr int repeat_all = 2;

// Room for the disc id ("%02d-%02d%02d-%02d%02d-%02d%02d": 17 characters, 18 past 99 minutes).
constexpr int disc_id_room = 32;

struct State {
  TrackList normal_order{-1};
  TrackList shuffle_order{-1};
  TrackList program{-1};
  Order active_order = Order::normal;
  int order_position = 0;  // index into the active order of the current entry
  int track_count = 0;     // 0 after a disc reset
  int play_mode = play_normal;
  int repeat_mode = repeat_off;
  int device_open = 0;     // "open cdaudio" succeeded once; never cleared during the run
  int disc_present = 0;    // a disc is there and loaded
  int disc_known = 0;      // the disc database holds this disc with its track count
  int pause = 0;           // paused by Pause: the next Play resumes where the drive stands
  int door_opened = 0;     // the door was opened by Eject or found open: the next Eject closes it
  int start_position = 0;  // the next position query asks for the medium's starting position
  int play_failed = 0;     // a play command was refused: its end-of-play notice is ours
  int failures_in_a_row = 0;  // refused plays since the last one the device took
  char disc_id[disc_id_room] = "";  // names the disc's section in the disc database
  unsigned device_id = 0;  // the cdaudio device's MCI id; 0 when not open
  unsigned last_error = 0;  // result of the last MCI call whose failure is not reported
  // A disc image was handed over to be played (a cue sheet on the command line): the disc
  // that loads before this tick count plays at once. 0 when none waits.
  std::uint32_t play_on_arrival = 0;
};

}  // namespace cd
