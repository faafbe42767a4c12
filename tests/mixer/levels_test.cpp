// The mixer panel's arithmetic, case by case: the meter rule, the balance marker, the volume
// step and the balance step.
#include <gtest/gtest.h>

#include "mixer/levels.h"

namespace {

using mixer::Channel;
using mixer::Direction;
using mixer::Side;

// ---- meter -------------------------------------------------------------------------------------
struct MeterCase {
  // value, minimum and step describe the line's volume. dark is the number of the meter's sixteen
  // segments left unlit.
  unsigned value, minimum, step;
  int dark;
};

class MeterRule : public ::testing::TestWithParam<MeterCase> {};

// Taking d as value minus minimum, the cases require d = 0 to light nothing and any d up to two
// steps to light one segment. Above that, the number lit is ceil(d / step) - 1. Examples: 8191
// gives ceil 3, so 2 lit and 14 dark; 65520 gives 16, so 15 lit; 65521 gives 17, so all 16 lit.
// With step 0, only d = 0 stays fully dark.
TEST_P(MeterRule, DarkSegments) {
  const MeterCase& c = GetParam();
  EXPECT_EQ(mixer::dark_segments(c.value, c.minimum, c.step), c.dark)
      << "value " << c.value << ", minimum " << c.minimum << ", step " << c.step;
}

// A range of 65535 in sixteen steps of 4095; the maximum lies 15 above the sixteenth step.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeterRule,
    ::testing::Values(MeterCase{0, 0, 4095, 16},        // at the minimum: all dark
                      MeterCase{1, 0, 4095, 15},        // anything above it lights one
                      MeterCase{4095, 0, 4095, 15},     // one step: one lit
                      MeterCase{8190, 0, 4095, 15},     // two steps: still one
                      MeterCase{8191, 0, 4095, 14},
                      MeterCase{12285, 0, 4095, 14},    // three steps: two lit
                      MeterCase{61425, 0, 4095, 2},     // fifteen steps
                      MeterCase{65520, 0, 4095, 1},     // sixteen steps: fifteen lit
                      MeterCase{65521, 0, 4095, 0},     // beyond sixteen steps: all lit
                      MeterCase{65535, 0, 4095, 0},     // the maximum
                      MeterCase{1000, 1000, 100, 16},   // measured from the minimum
                      MeterCase{1100, 1000, 100, 15},
                      MeterCase{1301, 1000, 100, 13},
                      MeterCase{2600, 1000, 100, 1},
                      MeterCase{2601, 1000, 100, 0},
                      MeterCase{0, 0, 0, 16},           // a line without a volume control
                      MeterCase{5, 0, 0, 0}));

// ---- records -----------------------------------------------------------------------------------
Channel stereo(unsigned left, unsigned right, unsigned maximum = 65535, unsigned minimum = 0) {
  // step is the range over sixteen, in integer division: 65535 / 16 = 4095. A maximum of 100 gives
  // 6.
  Channel c{};
  c.channels = 2;
  c.maximum_left = c.maximum_right = maximum;
  c.minimum_left = c.minimum_right = minimum;
  c.value_left = left;
  c.value_right = right;
  c.step_count = 16;
  c.step_left = c.step_right = (maximum - minimum) / 16;
  return c;
}

// right stays set in a mono record, 65535 by default, so the cases can show what a mono step does
// to the unused side.
Channel mono(unsigned value, unsigned right = 65535) {
  Channel c = stereo(value, right);
  c.channels = 1;
  return c;
}

// The record of a line whose device has no volume control: no range, values at the minimum.
Channel without_volume() {
  // Everything is 0: no range, no step and no channels.
  Channel c = stereo(0, 0, 0, 0);
  c.channels = 0;
  return c;
}

// ---- balance marker ----------------------------------------------------------------------------
struct MarkerCase {
  // position is the marker's offset from the centre. It runs from -22 at full left to +22 at full
  // right.
  const char* name;
  Channel channel;
  int position;
};

class BalanceMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(BalanceMarker, Position) {
  EXPECT_EQ(mixer::marker_position(GetParam().channel), GetParam().position) << GetParam().name;
}

// The left range is 100 and the right range is 200, with the right at 100. Dividing by the larger
// range gives 22 * 100 / 200 = 11.
Channel uneven_ranges() {
  Channel c = stereo(0, 100);
  c.maximum_left = 100;
  c.maximum_right = 200;
  return c;
}

// The cases fit 22 * (right - left) / the larger maximum, truncated toward zero. Examples: 22 *
// 4095 / 65535 is about 1.37, giving 1 and -1. 22 * 1489 / 65535 is about 0.4998, giving 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BalanceMarker,
    ::testing::Values(MarkerCase{"centred", stereo(30000, 30000), 0},
                      MarkerCase{"full right", stereo(0, 65535), 22},
                      MarkerCase{"full left", stereo(65535, 0), -22},
                      MarkerCase{"one step right", stereo(0, 4095), 1},
                      MarkerCase{"one step left truncates toward zero", stereo(4095, 0), -1},
                      MarkerCase{"less than a pixel", stereo(0, 1489), 0},
                      MarkerCase{"the larger range divides", uneven_ranges(), 11},
                      MarkerCase{"mono stays centred", mono(100, 60000), 0},
                      MarkerCase{"no volume control stays centred", without_volume(), 0}));

// ---- volume step -------------------------------------------------------------------------------
struct VolumeCase {
  // taken is volume_step's return. left and right are the values after the call, whether or not it
  // took the step.
  const char* name;
  Channel before;
  Direction direction;
  bool taken;
  unsigned left, right;  // after
};

class VolumeStep : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeStep, Values) {
  const VolumeCase& c = GetParam();
  // The step changes its argument, so it works on a copy of the case's record.
  Channel channel = c.before;
  EXPECT_EQ(mixer::volume_step(channel, c.direction), c.taken) << c.name;
  EXPECT_EQ(channel.value_left, c.left) << c.name;
  EXPECT_EQ(channel.value_right, c.right) << c.name;
}

// Up adds one step to both sides and caps each at its maximum. Down subtracts a step and floors
// each at 0. Either is refused when a side already sits at the limit, which keeps the balance. In
// every mono case the right ends at 4096, taken or not, and it never blocks the step.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeStep,
    ::testing::Values(
        VolumeCase{"up", stereo(0, 8190), Direction::up, true, 4095, 12285},
        VolumeCase{"down", stereo(30000, 20000), Direction::down, true, 25905, 15905},
        VolumeCase{"up to the cap", stereo(63000, 62000), Direction::up, true, 65535, 65535},
        VolumeCase{"down to the floor", stereo(100, 5000), Direction::down, true, 0, 905},
        VolumeCase{"one side at its maximum refuses up", stereo(65535, 30000), Direction::up,
                   false, 65535, 30000},
        VolumeCase{"full balance left refuses down", stereo(40000, 0), Direction::down, false,
                   40000, 0},
        VolumeCase{"values above the maximum are clamped first", stereo(65535, 200, 100),
                   Direction::up, false, 100, 100},
        VolumeCase{"mono up keeps the filler", mono(0), Direction::up, true, 4095, 4096},
        VolumeCase{"mono down", mono(8190, 0), Direction::down, true, 4095, 4096},
        VolumeCase{"the filler never stops a mono step", mono(65535 - 4095), Direction::up,
                   true, 65535, 4096},
        VolumeCase{"mono at its maximum", mono(65535), Direction::up, false, 65535, 4096},
        VolumeCase{"mono at its minimum", mono(0), Direction::down, false, 0, 4096},
        VolumeCase{"no volume control refuses up", without_volume(), Direction::up, false, 0, 0},
        VolumeCase{"no volume control refuses down", without_volume(), Direction::down, false, 0,
                   0}));

TEST(VolumeStepRepeated, KeepsTheBalanceUntilOneSideStops) {
  // Starting at 12285 and 36855, three downward steps bring the left to 0, keeping the 24570 gap
  // after each one. The fourth step is refused.
  Channel c = stereo(4095 * 3, 4095 * 9);
  int taken = 0;
  while (mixer::volume_step(c, Direction::down)) {
    ++taken;
    EXPECT_EQ(c.value_right - c.value_left, 4095u * 6);
  }
  EXPECT_EQ(taken, 3);
  EXPECT_EQ(c.value_left, 0u);
}

// ---- balance step ------------------------------------------------------------------------------
struct BalanceCase {
  // side is the direction the balance moves. taken, left and right are read as in VolumeCase.
  const char* name;
  Channel before;
  Side side;
  bool taken;
  unsigned left, right;
};

class BalanceStep : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(BalanceStep, Values) {
  const BalanceCase& c = GetParam();
  Channel channel = c.before;
  EXPECT_EQ(mixer::balance_step(channel, c.side), c.taken) << c.name;
  EXPECT_EQ(channel.value_left, c.left) << c.name;
  EXPECT_EQ(channel.value_right, c.right) << c.name;
}

// A step toward one side first raises that side by a step, capped at its maximum, while it is
// below the other. After that it lowers the other side toward 0. It is refused once the other side
// is 0, or when the line is mono or has no volume control.
INSTANTIATE_TEST_SUITE_P(
    Cases, BalanceStep,
    ::testing::Values(
        BalanceCase{"left from the middle lowers the right", stereo(30000, 30000), Side::left,
                    true, 30000, 25905},
        BalanceCase{"left raises a lower left side first", stereo(10000, 30000), Side::left,
                    true, 14095, 30000},
        BalanceCase{"left lowers the right to its floor", stereo(30000, 2000), Side::left, true,
                    30000, 0},
        BalanceCase{"left raises the left to its cap", stereo(64000, 65535), Side::left, true,
                    65535, 65535},
        BalanceCase{"left stops at a silent right", stereo(30000, 0), Side::left, false, 30000, 0},
        BalanceCase{"right from the middle lowers the left", stereo(30000, 30000), Side::right,
                    true, 25905, 30000},
        BalanceCase{"right raises a lower right side first", stereo(30000, 10000), Side::right,
                    true, 30000, 14095},
        BalanceCase{"right stops at a silent left", stereo(0, 30000), Side::right, false, 0,
                    30000},
        BalanceCase{"mono has no balance", mono(30000), Side::left, false, 30000, 65535},
        BalanceCase{"no volume control", without_volume(), Side::right, false, 0, 0}));

TEST(BalanceStepRepeated, HoldingLeftRaisesTheLeftThenSilencesTheRight) {
  Channel c = stereo(20000, 30000);
  std::vector<std::pair<unsigned, unsigned>> seen;
  while (mixer::balance_step(c, Side::left)) seen.emplace_back(c.value_left, c.value_right);
  ASSERT_GE(seen.size(), 4u);
  // The left climbs 20000, 24095, 28190, 32285. 28190 is still below 30000, so it rises once more.
  EXPECT_EQ(seen[0], std::make_pair(24095u, 30000u));
  EXPECT_EQ(seen[2], std::make_pair(32285u, 30000u));  // the left has passed the right
  EXPECT_EQ(seen[3], std::make_pair(32285u, 25905u));  // now the right goes down
  EXPECT_EQ(seen.back(), std::make_pair(32285u, 0u));
  // 22 * 32285 / 65535 is about 10.84, so the marker sits at -10.
  EXPECT_EQ(mixer::marker_position(c), -22 * 32285 / 65535);
}

}  // namespace
