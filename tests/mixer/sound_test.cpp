// The software mixer heard in the engine's output: each line's volume and mute as gains on its
// group, the speakers over everything, line-in and microphone on the capture stream, and the 3D
// switch as a loudness effect that changes the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mixer/mixer_fixture.h"
#include "platform/audio/engine.h"
#include "platform/mci/driver.h"
#include "platform/mixer/loudness.h"
#include "platform/mixer/mixer_layer.h"

namespace {

using platform::mixer::gain_of;
constexpr int rate = 44100;

// Plays a tone (or a constant when `hz` is 0) on both sides, with its own level per side.
class Tone : public audio::Voice {
 public:
  Tone(audio::Group g, float left, float right, double hz = 0) : Voice(g), left_(left), right_(right), hz_(hz) {}
  // A voice leaves the engine before it goes.
  ~Tone() override { audio::engine().remove_voice(this); }
  void render_add(float* mix, std::size_t frames) noexcept override {
    for (std::size_t f = 0; f < frames; ++f, ++n_) {
      const float s = hz_ == 0 ? 1.0f
                               : static_cast<float>(std::sin(2 * std::numbers::pi * hz_ * n_ / rate));
      mix[2 * f] += left_ * s;
      mix[2 * f + 1] += right_ * s;
    }
  }

 private:
  float left_, right_;
  double hz_;
  std::uint64_t n_ = 0;
};

class SoftwareMixerSound : public MixerFixture {
 protected:
  void SetUp() override {
    MixerFixture::SetUp();
    mci::close_all();
    device_ = audio::use_manual_device(rate, 2);
    ASSERT_TRUE(audio::engine().start_output(nullptr));
    mixer_ = open(false);
  }
  void TearDown() override {
    audio::engine().shutdown();
    MixerFixture::TearDown();
  }
  void play(audio::Voice* v) {
    audio::engine().add_voice(v);
    voices_.push_back(v);
  }
  // Lets `ms` pass and returns what was played in it.
  std::vector<float> listen(std::uint32_t ms) {
    device_->take_output();
    headless_->backend().advance(ms, [](MSG& m) { DispatchMessageA(&m); });
    return device_->take_output();
  }
  DWORD volume_of(DWORD component) { return controls_of(mixer_, component).volume; }
  DWORD mute_of(DWORD component) { return controls_of(mixer_, component).mute; }

  std::shared_ptr<audio::ManualDevice> device_;
  HMIXER mixer_ = nullptr;
  std::vector<audio::Voice*> voices_;
};

TEST_F(SoftwareMixerSound, EachLineIsAGainOnItsGroupUnderTheSpeakers) {
  Tone wave(audio::Group::wave, 0.5f, 0.5f);
  Tone cd(audio::Group::cd, 0.25f, 0.25f);
  Tone synth(audio::Group::synth, 0.125f, 0.125f);
  play(&wave);
  play(&cd);
  play(&synth);
  std::vector<float> out = listen(20);
  EXPECT_FLOAT_EQ(out.back(), 0.875f);  // a fresh device is at unity

  ASSERT_EQ(set(mixer_, volume_of(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), {32768, 0}), 0u);
  ASSERT_EQ(set(mixer_, mute_of(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC), {1}), 0u);
  ASSERT_EQ(set(mixer_, volume_of(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER), {16384, 65535}), 0u);
  ASSERT_EQ(set(mixer_, volume_of(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), {49152, 49152}), 0u);
  const std::vector<float> before(out.end() - 2, out.end());
  out = listen(20);
  const float master = gain_of(49152);
  EXPECT_NEAR(out[out.size() - 2], master * (0.5f * gain_of(32768) + 0.125f * gain_of(16384)), 1e-6);
  EXPECT_NEAR(out.back(), master * 0.125f, 1e-6);
  // The change ramps: no step between two samples of one side that a listener would hear as a
  // click.
  std::vector<float> frames = before;
  frames.insert(frames.end(), out.begin(), out.end());
  float biggest = 0;
  for (std::size_t i = 2; i < frames.size(); ++i)
    biggest = std::max(biggest, std::fabs(frames[i] - frames[i - 2]));
  EXPECT_LT(biggest, 0.01f);

  ASSERT_EQ(set(mixer_, mute_of(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), {1}), 0u);
  out = listen(20);
  EXPECT_EQ(out.back(), 0.0f);
}

TEST_F(SoftwareMixerSound, TheTaperSpacesTheSixteenStepsEvenly) {
  EXPECT_EQ(gain_of(0), 0.0f);
  EXPECT_EQ(gain_of(65535), 1.0f);
  EXPECT_NEAR(gain_of(32768), 0.25f, 1e-4);
  for (DWORD v = 4096; v < 65535; v += 4096) EXPECT_LT(gain_of(v - 4096), gain_of(v));
}

TEST_F(SoftwareMixerSound, LineInAndMicrophoneSetTheRecordingLevel) {
  int owner = 0;
  ASSERT_TRUE(audio::engine().start_capture(&owner, nullptr));
  auto captured = [&] {
    listen(20);  // the ramps settle on silence
    std::vector<float> buffer(8192);
    while (audio::engine().read_capture(buffer.data(), 4096) > 0) {
    }
    device_->supply_input(std::vector<float>(441 * 2, 1.0f));
    listen(10);
    EXPECT_EQ(audio::engine().read_capture(buffer.data(), 4096), 441u);
    return buffer[440 * 2];
  };
  ASSERT_EQ(set(mixer_, volume_of(MIXERLINE_COMPONENTTYPE_SRC_LINE), {0, 0}), 0u);
  ASSERT_EQ(set(mixer_, volume_of(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE), {32768}), 0u);
  EXPECT_NEAR(captured(), gain_of(32768), 1e-6);
  ASSERT_EQ(set(mixer_, mute_of(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE), {1}), 0u);
  EXPECT_EQ(captured(), 0.0f);
  audio::engine().stop_capture(&owner);
}

double rms(const std::vector<float>& out, int side, std::size_t from) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = from * 2 + side; i < out.size(); i += 2, ++n) sum += double(out[i]) * out[i];
  return std::sqrt(sum / n);
}

double side_to_mid(const std::vector<float>& out, std::size_t from) {
  double side = 0, mid = 0;
  for (std::size_t i = from * 2; i + 1 < out.size(); i += 2) {
    side += std::pow(out[i] - out[i + 1], 2);
    mid += std::pow(out[i] + out[i + 1], 2);
  }
  return std::sqrt(side / mid);
}

TEST_F(SoftwareMixerSound, The3DSwitchWidensTheImageAndLiftsTheBass) {
  const DWORD three_d = controls_of(mixer_, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS).loudness;
  ASSERT_NE(three_d, 0u);
  Tone bass(audio::Group::wave, 0.2f, 0.1f, 60);
  Tone treble(audio::Group::cd, 0.2f, 0.1f, 5000);
  play(&bass);
  const std::size_t settled = rate / 10;
  const double bass_plain = rms(listen(500), 0, settled);
  audio::engine().remove_voice(&bass);
  voices_.clear();
  play(&treble);
  const std::vector<float> plain_treble = listen(500);

  ASSERT_EQ(set(mixer_, three_d, {1}), 0u);
  EXPECT_TRUE(platform::mixer::loudness_effect().on());
  const std::vector<float> wide_treble = listen(500);
  audio::engine().remove_voice(&treble);
  voices_.clear();
  play(&bass);
  const double bass_wide = rms(listen(500), 0, settled);

  // Wider: more of the difference between the sides against their sum.
  EXPECT_GT(side_to_mid(wide_treble, settled), 1.5 * side_to_mid(plain_treble, settled));
  // Louder bass against the treble.
  EXPECT_GT(bass_wide / rms(wide_treble, 0, settled), 1.3 * bass_plain / rms(plain_treble, 0, settled));
  ASSERT_EQ(set(mixer_, three_d, {0}), 0u);
  EXPECT_FALSE(platform::mixer::loudness_effect().on());
}

TEST_F(SoftwareMixerSound, The3DSwitchFadesInAndOutWithoutAClick) {
  const DWORD three_d = controls_of(mixer_, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS).loudness;
  Tone steady(audio::Group::wave, 0.5f, 0.1f);  // no slope of its own
  play(&steady);
  std::vector<float> out = listen(100);
  // The frames around the switch, from the last frame before it.
  auto steepest_after = [&](std::uint32_t ms) {
    std::vector<float> frames(out.end() - 2, out.end());
    out = listen(ms);
    frames.insert(frames.end(), out.begin(), out.end());
    float biggest = 0;
    for (std::size_t i = 2; i < frames.size(); ++i)
      biggest = std::max(biggest, std::fabs(frames[i] - frames[i - 2]));
    return biggest;
  };
  ASSERT_EQ(set(mixer_, three_d, {1}), 0u);
  EXPECT_LT(steepest_after(100), 0.002f);
  EXPECT_GT(std::fabs(out[out.size() - 2] - 0.5f), 0.1f);  // and yet it changed the sound
  ASSERT_EQ(set(mixer_, three_d, {0}), 0u);
  EXPECT_LT(steepest_after(100), 0.002f);
  EXPECT_NEAR(out[out.size() - 2], 0.5f, 1e-6);
}

}  // namespace
