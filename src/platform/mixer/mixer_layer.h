// What the mixer part of the layer shows beyond the mixer API: the software mixer's taper and
// state file, and what tests look at.
#pragma once

#include "platform/win32.h"

namespace platform::mixer {

// The software mixer keeps its levels in this file of the settings folder, as a card keeps
// its own; a second console sees the first one's changes through it.
constexpr const char* state_file = "mixer.ini";

// The linear gain the software mixer gives a volume of 0 to 65535: an audio taper (the square
// of the fraction), so that the sixteen steps of the panel sound evenly spaced.
float gain_of(DWORD volume);

// Open mixer handles in this process (tests).
int open_handle_count();

}  // namespace platform::mixer
