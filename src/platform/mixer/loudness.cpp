#include "platform/mixer/loudness.h"

#include <cmath>

namespace platform::mixer {
namespace {

// The bass is what a one-pole low-pass lets through below about 200 Hz (at 44.1 kHz; near
// enough at the other rates).
constexpr float bass_coefficient = 0.028f;
// How far the bass is lifted and the sides spread when the effect is fully on.
constexpr float bass_lift = 0.8f;
constexpr float width = 1.8f;
// Keeps the louder result near the level of the plain one.
constexpr float headroom = 0.7f;
// The fade between off and on: 10 ms at 44.1 kHz.
constexpr float fade_step = 1.0f / 441.0f;
// Filter states below this are flushed to zero, so silence never turns into slow denormals.
constexpr float tiny = 1e-20f;

float follow(float& state, float input) {
  state += bass_coefficient * (input - state);
  if (std::fabs(state) < tiny) state = 0;
  return state;
}

}  // namespace

void LoudnessEffect::process(float* frames, std::size_t count, int channels) noexcept {
  const float target = on_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
  if (channels < 1) return;
  for (std::size_t f = 0; f < count; ++f) {
    float* frame = frames + f * static_cast<std::size_t>(channels);
    // The filters run all the time, so that switching on starts from a settled state.
    const float left = frame[0];
    const float right = channels > 1 ? frame[1] : left;
    const float bass_left = follow(bass_[0], left);
    const float bass_right = follow(bass_[1], right);
    if (amount_ != target) amount_ += std::fmax(-fade_step, std::fmin(fade_step, target - amount_));
    if (amount_ == 0) continue;
    const float mid = 0.5f * (left + right);
    const float side = 0.5f * (left - right) * width;
    const float wet_left = headroom * (mid + side + bass_lift * bass_left);
    const float wet_right = headroom * (mid - side + bass_lift * bass_right);
    frame[0] = left + amount_ * (wet_left - left);
    if (channels > 1) frame[1] = right + amount_ * (wet_right - right);
  }
}

LoudnessEffect& loudness_effect() {
  static LoudnessEffect* effect = new LoudnessEffect;  // the engine may render after exit starts
  return *effect;
}

}  // namespace platform::mixer
