// The CD panel's Random, Program and Repeat buttons, the Edit button, and the generator the
// shuffle order is drawn with.
#pragma once

#include <cstdint>

#include "cd/cd_state.h"
#include "platform/win32.h"

namespace cd {

// The random generator of the shuffle draw: state := state * 214013 + 2531011 (wrapping),
// giving bits 16 to 30 of the new state (0..32767). The same seed gives the same order.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};

// The number a draw shows on the digits: r scaled to 0..999998.
int draw_value(int r);
// Draws an order holding every track of 1..track_count once, from the generator seeded with
// `seed`; `show` (may be null) sees every value drawn, as the digits show them.
void draw_shuffle(std::uint32_t seed, int track_count, TrackList& order, void (*show)(int value) = nullptr);

LRESULT on_random(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_program(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT on_repeat(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Edit: the program list editor (editor.cpp).
LRESULT on_edit(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace cd
