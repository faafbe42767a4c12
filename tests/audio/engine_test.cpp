// The engine on the manual device: frames that follow the virtual clock exactly, voices mixed
// by group under ramped gains, the master effect, and the capture stream's gain.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "platform/audio/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/mci/driver.h"

namespace {

// A voice that plays a constant value until it has played `frames` frames.
class Constant : public audio::Voice {
 public:
  Constant(audio::Group g, float value, std::size_t frames) : Voice(g), value_(value), left_(frames) {}
  void render_add(float* mix, std::size_t frames) noexcept override {
    const std::size_t n = std::min(frames, left_);
    for (std::size_t i = 0; i < n * 2; ++i) mix[i] += value_;
    left_ -= n;
  }

 private:
  float value_;
  std::size_t left_;
};

class Doubler : public audio::Effect {
 public:
  void process(float* frames, std::size_t count, int channels) noexcept override {
    for (std::size_t i = 0; i < count * static_cast<std::size_t>(channels); ++i) frames[i] *= 2;
  }
};

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &platform::install_headless_backend();
    mci::close_all();
    device_ = audio::use_manual_device(44100, 2);
    for (int g = 0; g < audio::group_count; ++g) audio::engine().set_gain(static_cast<audio::Group>(g), 1, 1);
    ASSERT_TRUE(audio::engine().start_output(nullptr));
  }
  void TearDown() override { audio::engine().shutdown(); }
  void advance(std::uint32_t ms) { backend_->advance(ms, [](MSG&) {}); }

  platform::HeadlessBackend* backend_ = nullptr;
  std::shared_ptr<audio::ManualDevice> device_;
};

TEST_F(Engine, RendersExactlyTheFramesOfTheVirtualTime) {
  advance(250);
  EXPECT_EQ(device_->frames_rendered(), 11025u);
  // Steps whose frames are not whole numbers add up without drift.
  for (int i = 0; i < 1000; ++i) advance(7);
  EXPECT_EQ(device_->frames_rendered(), 11025u + 308700u);
  EXPECT_EQ(device_->take_output().size(), (11025u + 308700u) * 2);
}

TEST_F(Engine, MixesGroupsUnderTheirGainsAndTheMaster) {
  Constant wave(audio::Group::wave, 0.25f, 44100);
  Constant cd(audio::Group::cd, 0.125f, 44100);
  audio::engine().set_gain(audio::Group::cd, 0.5f, 0.0f);
  audio::engine().set_gain(audio::Group::master, 0.5f, 0.5f);
  audio::engine().add_voice(&wave);
  audio::engine().add_voice(&cd);
  advance(100);
  std::vector<float> out = device_->take_output();
  // After the ramps (a few milliseconds): (0.25 + 0.125 * 0.5) * 0.5 left, 0.25 * 0.5 right.
  EXPECT_FLOAT_EQ(out[out.size() - 2], 0.15625f);
  EXPECT_FLOAT_EQ(out[out.size() - 1], 0.125f);
  // The ramp: no jump larger than a click's worth between two frames.
  float biggest = 0;
  for (std::size_t i = 2; i < out.size(); i += 2) biggest = std::max(biggest, std::fabs(out[i] - out[i - 2]));
  EXPECT_LT(biggest, 0.01f);

  Doubler effect;
  audio::engine().set_master_effect(&effect);
  advance(10);
  out = device_->take_output();
  EXPECT_FLOAT_EQ(out.back(), 0.25f);
  audio::engine().set_master_effect(nullptr);
  audio::engine().remove_voice(&wave);
  audio::engine().remove_voice(&cd);
  advance(10);
  out = device_->take_output();
  EXPECT_EQ(out.back(), 0.0f);
}

TEST_F(Engine, CaptureTakesTheLargerOfTheLineAndMicGains) {
  int owner = 0;
  ASSERT_TRUE(audio::engine().start_capture(&owner, nullptr));
  int other = 0;
  std::string why;
  EXPECT_FALSE(audio::engine().start_capture(&other, &why));  // one recorder at a time
  audio::engine().set_gain(audio::Group::line, 0.25f, 0.25f);
  audio::engine().set_gain(audio::Group::mic, 0.5f, 0.5f);
  advance(20);  // the ramps settle on silence
  std::vector<float> buffer(4096);
  while (audio::engine().read_capture(buffer.data(), 2048) > 0) {
  }
  device_->supply_input(std::vector<float>(441 * 2, 1.0f));
  advance(10);
  ASSERT_EQ(audio::engine().read_capture(buffer.data(), 2048), 441u);
  EXPECT_FLOAT_EQ(buffer[0], 0.5f);
  EXPECT_FLOAT_EQ(buffer[881], 0.5f);
  audio::engine().stop_capture(&owner);
}

// Behind a sound server's queue (100 ms here), a change while voices sound is heard just ahead
// of the listener, not after what was queued: a voice that joins, one that stops, a gain; a voice
// that played to its end keeps its last frames through such a change.
TEST_F(Engine, ChangesBehindAQueueAreHeardAtOnce) {
  audio::engine().shutdown();
  device_ = audio::use_manual_device(44100, 2, 4410);
  ASSERT_TRUE(audio::engine().start_output(nullptr));
  const std::uint64_t ahead = 441;  // the listener, and the margin a rewrite keeps ahead of it
  const std::uint64_t base = audio::engine().frames_rendered();  // the output's first frame
  auto listener = [&] { return audio::engine().frames_played() - base; };
  Constant a(audio::Group::wave, 0.25f, SIZE_MAX);
  Constant b(audio::Group::cd, 0.125f, SIZE_MAX);
  Constant c(audio::Group::synth, 0.0625f, 4410);
  audio::engine().add_voice(&a);
  advance(300);
  const std::uint64_t b_from = listener() + ahead;
  audio::engine().add_voice(&b);
  advance(300);
  const std::uint64_t b_to = listener() + ahead;
  audio::engine().remove_voice(&b);
  advance(200);
  const std::uint64_t c_from = listener() + ahead;
  audio::engine().add_voice(&c);
  advance(60);  // c has mixed its last frame, which the listener has not heard yet
  audio::engine().remove_voice(&c, true);
  const std::uint64_t quieter_from = listener() + ahead;
  audio::engine().set_gain(audio::Group::wave, 0.5f, 0.5f);
  advance(200);
  const std::vector<float> out = device_->take_output();
  auto left = [&](std::uint64_t frame) { return frame * 2 < out.size() ? out[frame * 2] : -1.0f; };
  const std::uint64_t ramp = 441;  // the gain's ramp, and a little more
  struct Case {
    std::uint64_t frame;
    float heard;
  } cases[] = {
      {b_from - 2, 0.25f},
      {b_from + 2, 0.375f},
      {b_to - 2, 0.375f},
      {b_to + 2, 0.25f},
      {c_from - 2, 0.25f},
      {c_from + 2, 0.3125f},
      {quieter_from - 2, 0.3125f},
      {quieter_from + ramp, 0.1875f},
      {c_from + 4410 - 2, 0.1875f},
      {c_from + 4410 + 2, 0.125f},
  };
  for (const Case& k : cases) EXPECT_FLOAT_EQ(left(k.frame), k.heard) << "frame " << k.frame;
  audio::engine().remove_voice(&a);
  audio::engine().shutdown();
}

}  // namespace
