// Sample-rate conversion of interleaved float frames (soxr, high quality), and the channel
// mapping between a file's layout and the engine's.
#pragma once

#include <cstddef>
#include <memory>

struct soxr;

namespace audio {

class Resampler {
 public:
  Resampler(int in_rate, int out_rate, int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // Converts what fits: returns the input frames used; *produced gets the output frames made.
  // in == nullptr flushes the tail once all input was given.
  std::size_t process(const float* in, std::size_t in_frames, float* out, std::size_t out_capacity,
                      std::size_t* produced);

 private:
  ::soxr* handle_ = nullptr;
};

// Copies `frames` frames from `in_channels` to `out_channels`: equal layouts copy, mono goes
// to every output channel, several channels mix down to mono by their mean, otherwise the
// first channels are kept and the rest are silent.
void map_channels(const float* in, int in_channels, float* out, int out_channels, std::size_t frames);

}  // namespace audio
