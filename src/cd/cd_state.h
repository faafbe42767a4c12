// The CD player's process-wide records.
#pragma once

#include <array>
#include <cstdint>

namespace cd {

// Track numbers ended by -1, with room for 128 entries and the end mark.
constexpr int track_list_room = 128;
using TrackList = std::array<std::int32_t, track_list_room + 1>;

inline void empty_list(TrackList& list) { list[0] = -1; }

struct State {
  TrackList normal_order{-1};
  TrackList shuffle_order{-1};
  TrackList program{-1};
  int disc_present = 0;
  unsigned device_id = 0;  // the cdaudio device's MCI id; 0 when not open
  unsigned last_error = 0;  // result of the last MCI string whose failure is not reported
};

}  // namespace cd
