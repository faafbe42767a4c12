/*
 * Works out meter darkness, the balance marker's offset and the effect of a volume or balance step
 * from a Channel record's cached values. The arithmetic is done in long long, so differences and
 * products of the unsigned fields neither wrap nor overflow. lowered and raised move one value one
 * step, clamped at a limit, and the step functions apply them to both sides and change only the
 * record.
 */
#include "mixer/levels.h"

#include <algorithm>

namespace mixer {
namespace {

using Wide = long long;  // room for differences of unsigned values, and their products

// value - step, but not below the minimum.
unsigned lowered(unsigned value, unsigned minimum, unsigned step) {
  // The comparison is made in Wide, so a value already below the minimum gives a negative
  // difference and clamps up to the minimum; e.g. value 3, minimum 0, step 4096 gives 0.
  return Wide{value} - minimum < Wide{step} ? minimum : value - step;
}
// value + step, but not above the maximum.
unsigned raised(unsigned value, unsigned maximum, unsigned step) {
  return Wide{maximum} - value < Wide{step} ? maximum : value + step;
}

}  // namespace

int dark_segments(unsigned value, unsigned minimum, unsigned step) {
  const Wide d = Wide{value} - minimum;
  const Wide s = step;
  if (d == 0) return meter_segments;
  // The first two steps above the minimum each leave one segment lit, and from there each step
  // lights one more; e.g. step 4096 and a difference of 10000 fall in (8192, 12288] at k 2, giving
  // 14 dark.
  if (d > 0 && d <= 2 * s) return meter_segments - 1;
  for (int k = 2; k < meter_segments; ++k)
    if (k * s < d && d <= (k + 1) * s) return meter_segments - k;
  return 0;
}

int marker_position(const Channel& c) {
  // The result is truncated toward zero; e.g. ranges of 65535 with right 65535 and left 0 give 44
  // * 65535 / 2 / 65535 = 22.
  const Wide d = c.channels == 2 ? Wide{c.value_right} - c.value_left : 0;
  const Wide range = std::max(Wide{c.maximum_left} - c.minimum_left,
                              Wide{c.maximum_right} - c.minimum_right);
  if (range <= 0) return 0;
  return static_cast<int>((marker_span * d / 2) / range);
}

bool volume_step(Channel& c, Direction direction) {
  if (c.channels == 1) c.value_right = mono_filler;
  c.value_left = std::min(c.value_left, c.maximum_left);
  c.value_right = std::min(c.value_right, c.maximum_right);
  if (direction == Direction::down) {
    // When either side is at its limit both sides stop, so neither side ever moves alone.
    if (c.value_left == c.minimum_left || c.value_right == c.minimum_right) return false;
    c.value_left = lowered(c.value_left, c.minimum_left, c.step_left);
    c.value_right = lowered(c.value_right, c.minimum_right, c.step_right);
  } else {
    if (c.value_left == c.maximum_left || c.value_right == c.maximum_right) return false;
    c.value_left = raised(c.value_left, c.maximum_left, c.step_left);
    c.value_right = raised(c.value_right, c.maximum_right, c.step_right);
  }
  // raised or lowered moved the filler, so it is put back.
  if (c.channels == 1) c.value_right = mono_filler;
  return true;
}

bool balance_step(Channel& c, Side side) {
  if (c.channels == 1) return false;
  const Wide above_left = Wide{c.value_left} - c.minimum_left;
  const Wide above_right = Wide{c.value_right} - c.minimum_right;
  if (side == Side::left) {
    if (above_left >= above_right) {
      if (c.value_right == 0) return false;
      c.value_right = lowered(c.value_right, c.minimum_right, c.step_right);
    } else {
      c.value_left = raised(c.value_left, c.maximum_left, c.step_left);
    }
  } else {
    if (above_right >= above_left) {
      if (c.value_left == 0) return false;
      c.value_left = lowered(c.value_left, c.minimum_left, c.step_left);
    } else {
      c.value_right = raised(c.value_right, c.maximum_right, c.step_right);
    }
  }
  return true;
}

}  // namespace mixer
