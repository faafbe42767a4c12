// Random, Program and Repeat: they choose the order the transport follows and what it does at
// the end of a track; the transport's own Stop and Play do the rest.
#include "cd/play_modes.h"

#include <algorithm>
#include <array>
#include <bit>

#include "cd/cd.h"
#include "shell/commands.h"
#include "shell/console.h"

namespace cd {
namespace {

// The scale of a draw: the single-precision number with this bit pattern, a little above
// 1/32768 and close to 1/32767, so that the largest draw (32767) gives 999998.999.
constexpr float draw_scale = std::bit_cast<float>(0x38000100u);
// Only the last two decimal digits of a draw choose a track.
constexpr int draw_tracks = 100;

void send(HWND hwnd, int command) { SendMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(command), 0); }

void show_draw(int v) { draw_digits(v / 10000, v % 10000 / 100, v % 100); }

// A new shuffle order, seeded by the clock, each value drawn showing on the digits.
void draw_new_shuffle() {
  auto& player = console().cd;
  draw_shuffle(GetTickCount(), player.track_count, player.shuffle_order, show_draw);
}

// Random and Program: `mode` goes on, or off when it was on. On, Stop parks at the first entry
// of the order active until now, `make` (when given) fills `entries` anew, and they become the
// order, their first entry on the digits, and play; off, the normal order stands, stopped.
void switch_order(HWND hwnd, int mode, Order order, const TrackList& entries, void (*make)()) {
  auto& player = console().cd;
  player.play_mode = player.play_mode == mode ? play_normal : mode;
  draw_play_mode_lamp();
  if (player.play_mode == mode) {
    send(hwnd, cmd::cd_stop);
    if (make) make();
    player.active_order = order;
    draw_digits(entries[0], 0, 0);
    send(hwnd, cmd::cd_play);
  } else {
    player.active_order = Order::normal;
    send(hwnd, cmd::cd_stop);
  }
}

}  // namespace

int draw_value(int r) {
  return static_cast<int>(static_cast<long double>(r) * static_cast<long double>(draw_scale) * 999999.0L);
}

void draw_shuffle(std::uint32_t seed, int track_count, TrackList& order, void (*show)(int value)) {
  const int places = std::clamp(track_count, 0, std::min(draw_tracks, track_list_room));
  std::array<bool, draw_tracks> used{};
  Random random(seed);
  for (int i = 0; i < places; ++i) {
    for (;;) {
      const int v = draw_value(random.next());
      if (show) show(v);
      const int c = v % draw_tracks;
      if (c < places && !used[static_cast<std::size_t>(c)]) {
        used[static_cast<std::size_t>(c)] = true;
        order[static_cast<std::size_t>(i)] = c + 1;
        break;
      }
    }
  }
  order[static_cast<std::size_t>(places)] = -1;
}

LRESULT on_random(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& player = console().cd;
  if (!player.disc_present) return 0;
  switch_order(hwnd, play_shuffle, Order::shuffle, player.shuffle_order, draw_new_shuffle);
  return 0;
}

LRESULT on_program(HWND hwnd, UINT, WPARAM, LPARAM) {
  auto& player = console().cd;
  if (!player.disc_present) return 0;
  if (player.program[0] == -1) {
    MessageBoxA(hwnd, "No program list. Please edit first.", "Message", MB_OK);
    PostMessageA(hwnd, WM_COMMAND, cmd::cd_edit, 0);
    return 0;
  }
  switch_order(hwnd, play_program, Order::program, player.program, nullptr);
  return 0;
}

LRESULT on_repeat(HWND, UINT, WPARAM, LPARAM) {
  auto& player = console().cd;
  player.repeat_mode = (player.repeat_mode + 1) % 3;
  draw_repeat_lamp();
  return 0;
}

}  // namespace cd
