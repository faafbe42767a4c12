/*
 * Converts interleaved float frames between two rates through one soxr handle per Resampler, made
 * in the constructor and left null when soxr reports an error, so a caller checks ok() before
 * process. process gives soxr no input frames when `in` is null, which drains what soxr still
 * holds. map_channels needs no handle.
 */
#include "platform/audio/resampler.h"

#include <soxr.h>

#include <algorithm>

namespace audio {

Resampler::Resampler(int in_rate, int out_rate, int channels) {
  soxr_error_t error = nullptr;
  // The defaults: interleaved 32-bit float in and out, high quality.
  handle_ = soxr_create(in_rate, out_rate, static_cast<unsigned>(channels), &error, nullptr, nullptr, nullptr);
  // Whatever soxr_create gave back is freed and the handle nulled, so ok() reads false.
  if (error) {
    soxr_delete(handle_);
    handle_ = nullptr;
  }
}

Resampler::~Resampler() { soxr_delete(handle_); }

std::size_t Resampler::process(const float* in, std::size_t in_frames, float* out,
                               std::size_t out_capacity, std::size_t* produced) {
  std::size_t used = 0;
  std::size_t made = 0;
  // With a null `in` the frame count is forced to 0, marking the end of input so soxr flushes its
  // tail.
  soxr_process(handle_, in, in ? in_frames : 0, &used, out, out_capacity, &made);
  *produced = made;
  return used;
}

void map_channels(const float* in, int in_channels, float* out, int out_channels, std::size_t frames) {
  if (in_channels == out_channels) {
    std::copy_n(in, frames * static_cast<std::size_t>(in_channels), out);
    return;
  }
  for (std::size_t f = 0; f < frames; ++f) {
    const float* src = in + f * in_channels;
    float* dst = out + f * out_channels;
    if (in_channels == 1) {
      std::fill_n(dst, out_channels, src[0]);
    } else if (out_channels == 1) {
      float sum = 0.0f;
      for (int c = 0; c < in_channels; ++c) sum += src[c];
      dst[0] = sum / static_cast<float>(in_channels);
    } else {
      for (int c = 0; c < out_channels; ++c) dst[c] = c < in_channels ? src[c] : 0.0f;
    }
  }
}

}  // namespace audio
