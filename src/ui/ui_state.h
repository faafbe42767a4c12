// The face's records: where each panel's top edge lies, the child buttons and the held-button
// and cursor state.
#pragma once

#include <array>
#include <span>

#include "platform/win32.h"

namespace ui {

// Client y of each panel's top edge; the foot is where the client area ends.
struct PanelTops {
  int mixer = 0;
  int midi = 109;
  int wave = 159;
  int cd = 270;
  int foot = 400;
};

// A child button: (x, y) is relative to the top of its group's panel.
struct ButtonRow {
  HWND window = nullptr;  // null while the button does not exist
  int command;
  int x, y, width, height;
};

// The close button sits this far above the foot of the lowest panel.
constexpr int close_button_rise = -25;

struct Buttons {
  ButtonRow minimize{nullptr, 4998, 17, 13, 19, 13};
  ButtonRow close{nullptr, 4999, 8, 0, 28, 15};  // y is the foot top's
  // Creation order; the panel switches and mute have a second y in the layout with the 3D
  // switch, which comes last and exists only then.
  std::array<ButtonRow, 11> mixer{{
      {nullptr, 5003, 327, 59, 22, 15},
      {nullptr, 5001, 327, 21, 22, 15},
      {nullptr, 5002, 327, 40, 22, 15},
      {nullptr, 5004, 327, 78, 22, 15},
      {nullptr, 5005, 419, 24, 32, 16},
      {nullptr, 5006, 451, 24, 31, 16},
      {nullptr, 5007, 386, 24, 33, 16},
      {nullptr, 5008, 482, 24, 33, 16},
      {nullptr, 5009, 414, 69, 37, 15},
      {nullptr, 5010, 451, 69, 36, 15},
      {nullptr, 5000, 327, 14, 22, 15},
  }};
  int mixer_rows = 10;
  std::array<ButtonRow, 7> midi{{
      {nullptr, 6002, 334, 21, 31, 25},
      {nullptr, 6003, 365, 21, 31, 25},
      {nullptr, 6004, 396, 21, 33, 25},
      {nullptr, 6005, 444, 30, 29, 17},
      {nullptr, 6006, 473, 30, 26, 17},
      {nullptr, 6007, 499, 30, 26, 17},
      {nullptr, 6008, 525, 30, 28, 17},
  }};
  std::array<ButtonRow, 10> wave{{
      {nullptr, 7001, 370, 90, 30, 15},
      {nullptr, 7002, 400, 90, 26, 15},
      {nullptr, 7003, 426, 90, 51, 15},
      {nullptr, 7004, 370, 67, 28, 15},
      {nullptr, 7005, 398, 67, 26, 15},
      {nullptr, 7006, 424, 67, 25, 15},
      {nullptr, 7007, 449, 67, 28, 15},
      {nullptr, 7022, 514, 78, 21, 16},
      {nullptr, 7027, 514, 43, 21, 16},
      {nullptr, 7028, 370, 41, 79, 14},
  }};
  std::array<ButtonRow, 14> cd{{
      {nullptr, 8001, 493, 93, 51, 27},
      {nullptr, 8002, 390, 93, 51, 27},
      {nullptr, 8003, 441, 93, 52, 27},
      {nullptr, 8004, 335, 93, 55, 27},
      {nullptr, 8005, 350, 69, 21, 16},
      {nullptr, 8006, 382, 69, 21, 16},
      {nullptr, 8007, 414, 69, 21, 16},
      {nullptr, 8008, 446, 69, 21, 16},
      {nullptr, 8009, 478, 69, 21, 16},
      {nullptr, 8010, 510, 69, 21, 16},
      {nullptr, 8011, 70, 94, 53, 25},
      {nullptr, 8012, 123, 94, 51, 25},
      {nullptr, 8013, 174, 94, 51, 25},
      {nullptr, 8014, 225, 94, 53, 25},
  }};

  std::span<ButtonRow> mixer_group() { return std::span(mixer).first(mixer_rows); }
  // The panel switches and mute sit 18 pixels apart with the 3D switch above them, 19 without.
  void set_mixer_layout(bool three_d) {
    static constexpr int plain[4] = {59, 21, 40, 78};
    static constexpr int with_3d[4] = {68, 32, 50, 86};
    for (int i = 0; i < 4; ++i) mixer[i].y = three_d ? with_3d[i] : plain[i];
    mixer_rows = three_d ? 11 : 10;
  }
};

// The hot spots' stand-ins for the keyboard: one child window per hot-spot row, id this base
// plus the row, null while its panel is off.
constexpr int stand_in_first = 4001;
constexpr int stand_in_count = 12;

// What was last announced, so that only a change is announced (-1: nothing yet).
struct Spoken {
  int cd_track = -1;
  int cd_state = -1;
  int cd_track_shown = -1;  // what the CD display shows now
  int cd_state_shown = -1;
  int deck1 = -1;
  int deck2 = -1;
  int midi = -1;
};

struct State {
  PanelTops tops;
  Buttons buttons;
  std::array<HWND, stand_in_count> stand_ins{};
  std::array<HWND, 7> displays{};  // the displays' text windows (describe.h), null while hidden
  Spoken spoken;
  int hand = 0;            // the class cursor is the hand
  int repeat = 0;        // a held button is pressed
  int held_command = 0;  // which one
};

}  // namespace ui
