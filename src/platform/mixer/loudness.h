// The software mixer's 3D switch: a loudness and widening effect on the mixed output. Switched
// on, the stereo image is spread (the difference of the two sides is raised) and the bass is
// lifted against the rest, as a loudness contour does; switching fades over a few
// milliseconds, so it never clicks.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/audio/engine.h"

namespace platform::mixer {

class LoudnessEffect : public audio::Effect {
 public:
  void set_on(bool on) { on_.store(on); }
  bool on() const { return on_.load(); }
  void process(float* frames, std::size_t count, int channels) noexcept override;

 private:
  std::atomic<bool> on_{false};
  float amount_ = 0;       // 0 = off, 1 = fully on; follows on_ on the audio thread
  float bass_[2] = {0, 0};  // the low-passed sides
};

// The one effect of the process, installed on the engine's output by the software mixer.
LoudnessEffect& loudness_effect();

}  // namespace platform::mixer
