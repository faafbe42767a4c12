// The CD player's queries and mode draws that the play modes and the dialogs use, until the
// transport's own files come in with the CD player.
#include <array>

#include "cd/cd.h"
#include "shell/console.h"
#include "ui/bitmaps.h"

namespace cd {
namespace {

// Offset of the digit row below the CD panel's top.
constexpr int digit_y = 47;
// Two cells per value (track, minutes, seconds): tens, then units.
constexpr std::array<int, 6> digit_x{62, 82, 113, 133, 167, 187};
// When all three values equal this, dashes are drawn instead of digits.
constexpr int no_disc = 88;
// Indexed by the player's play_mode; the repeat lamps below are indexed by repeat_mode.
constexpr std::array<int, 3> play_mode_lamps{140, 126, 125};
constexpr std::array<int, 3> repeat_lamps{141, 138, 127};

// Drawing happens only while the CD panel is shown and the console window exists.
bool shown() { return console().shell.panels.cd && console().shell.window; }

}  // namespace

Length track_length(int track) {
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_LENGTH;
  status.dwTrack = static_cast<DWORD>(track);
  auto& player = console().cd;
  player.last_error = mciSendCommandA(player.device_id, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK,
                                      reinterpret_cast<DWORD_PTR>(&status));
  if (player.last_error) return {};
  // The returned length is unpacked as minutes, seconds and frames.
  const DWORD msf = static_cast<DWORD>(status.dwReturn);
  return {MCI_MSF_MINUTE(msf), MCI_MSF_SECOND(msf), MCI_MSF_FRAME(msf)};
}

TrackList& active_list() {
  auto& p = console().cd;
  // Shuffle, then program; any other order uses the normal order.
  return p.active_order == Order::shuffle ? p.shuffle_order : p.active_order == Order::program ? p.program : p.normal_order;
}

int entries(const TrackList& list) {
  int n = 0;
  while (n < track_list_room && list[static_cast<std::size_t>(n)] != -1) ++n;
  return n;
}

int current_track() {
  const auto& p = console().cd;
  const TrackList& list = active_list();
  // Also -1 for an empty list, where every position is out of range.
  if (p.order_position < 0 || p.order_position >= entries(list)) return -1;
  return list[static_cast<std::size_t>(p.order_position)];
}

void draw_digits(int track, int minutes, int seconds) {
  if (!shown()) return;
  const int top = console().ui.tops.cd + digit_y;
  const bool dashes = track == no_disc && minutes == no_disc && seconds == no_disc;
  const std::array<int, 3> values{track, minutes, seconds};
  for (int cell = 0; cell < 6; ++cell) {
    const int v = values[static_cast<std::size_t>(cell / 2)];
    // 989 is the dash bitmap and 990 + d shows digit d. Only the last two digits are drawn, so 7
    // shows "07" and 123 shows "23".
    const int bitmap = dashes ? 989 : 990 + (cell % 2 ? v % 10 : v / 10 % 10);
    ui::copy_bitmap_to_window(bitmap, digit_x[static_cast<std::size_t>(cell)], top, 16, 23);
  }
}

void draw_play_mode_lamp() {
  if (!shown()) return;
  ui::copy_bitmap_to_window(play_mode_lamps[static_cast<std::size_t>(console().cd.play_mode)], 114,
                            console().ui.tops.cd + 20, 41, 9);
}

void draw_repeat_lamp() {
  if (!shown()) return;
  ui::copy_bitmap_to_window(repeat_lamps[static_cast<std::size_t>(console().cd.repeat_mode)], 174,
                            console().ui.tops.cd + 19, 24, 11);
}

}  // namespace cd
