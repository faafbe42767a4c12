// The mixer panel's arithmetic on a channel record: how many meter segments are dark, where the
// balance marker stands, and what a volume or balance step does to the values. Pure functions,
// with no device and no drawing.
#pragma once

#include "mixer/mixer_state.h"

namespace mixer {

constexpr int meter_segments = 16;
// A mono line's right value while it is stepped: a filler that never reaches a limit (unless a
// control's minimum or maximum is exactly this).
constexpr unsigned mono_filler = 4096;
// The balance window is 44 pixels wide: the marker moves 22 pixels to either side.
constexpr int marker_span = 44;

// Dark segments of a bar with `value` above `minimum`, at `step` per segment (16 when the value
// is at the minimum, none from one step above 16 steps).
int dark_segments(unsigned value, unsigned minimum, unsigned step);

// The marker's offset from the window's centre, -22 to 22: right minus left over the larger of
// the two ranges. A mono line, or a line without a volume control (no range), stands at 0.
int marker_position(const Channel& channel);

enum class Direction { down, up };
// One volume step on both sides. False, with nothing changed but the clamping, when either side
// is at its limit already: so the balance between the sides survives any number of steps.
bool volume_step(Channel& channel, Direction direction);

enum class Side { left, right };
// One balance step toward `side`: the other side comes up to the level of this one, then this
// one goes down to 0. False when nothing is to be written (a mono line, or the far end reached).
bool balance_step(Channel& channel, Side side);

}  // namespace mixer
