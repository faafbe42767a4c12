// The mixer's process-wide records: the mixer handle, the channel table, the control store and
// the 3D switch, and the mixer panel's selected channel.
#pragma once

#include <array>

#include "platform/win32.h"

namespace mixer {

constexpr int channel_count = 6;
enum ChannelIndex { master, midi, wave, cd, line_in, microphone };

// One mixer line as the panel shows it: where its label and meter are drawn, and the cache of
// its device values.
struct Channel {
  int selected_label;  // bitmap ids
  int label;
  int label_x, label_y, label_width, label_height;
  int lit_segment, dark_segment, muted_segment;
  int meter_x, meter_y;  // top-left of the left bar
  int segment_width, segment_height;
  int right_bar_offset;
  int segment_pitch;
  unsigned mute;      // 1 = muted
  unsigned channels;  // 1 = mono, 2 = stereo
  unsigned maximum_left, maximum_right;
  unsigned minimum_left, minimum_right;
  unsigned value_left, value_right;
  unsigned step_count;
  unsigned step_left, step_right;
  int volume_slot, mute_slot;  // slots of the control store
};

// Meter segments: bitmaps and sizes of the master bar, and of the other channels' bars.
constexpr Channel channel_row(int index, int selected_label, int label, int label_x, int label_y,
                              int label_width, int label_height, int meter_x, int meter_y,
                              unsigned channels) {
  const bool big = index == master;
  return Channel{selected_label, label, label_x, label_y, label_width, label_height,
                 big ? 201 : 204, big ? 202 : 205, big ? 203 : 206,
                 meter_x, meter_y, big ? 13 : 9, 2, big ? 18 : 12, 4,
                 0, channels, 65535, 65535, 0, 0, 65535, 65535, 16, 4096, 4096,
                 2 * index, 2 * index + 1};
}

struct State {
  HMIXER handle = nullptr;   // 0 until opened
  HGLOBAL store = nullptr;   // the control store, while open
  std::array<Channel, channel_count> channels{{
      //           sel  label  label x  y   w   h  meter x  y  channels
      channel_row(master,       190, 189,  55, 91, 35, 9,  57, 24, 2),
      channel_row(midi,         192, 191, 103, 91, 22, 9, 104, 24, 2),
      channel_row(wave,         194, 193, 139, 91, 23, 9, 140, 24, 2),
      channel_row(cd,           196, 195, 181, 91, 11, 9, 176, 24, 2),
      channel_row(line_in,      198, 197, 211, 91, 23, 9, 212, 24, 2),
      channel_row(microphone,   200, 199, 249, 91, 17, 9, 253, 24, 1),
  }};
  // The card's 3D effect (the loudness switch of the speaker line) can be used; it decides the
  // mixer panel's layout.
  int three_d_available = 0;
  int three_d_found = 0;       // the speaker line has the switch
  DWORD three_d_id = 0;        // its control id
  DWORD three_d_items = 0;     // its cMultipleItems
  int three_d_on = 0;
  int selected = master;       // the channel the panel's buttons act on
};

}  // namespace mixer
