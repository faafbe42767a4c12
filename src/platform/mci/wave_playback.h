// One play range of a waveaudio device: decoded and converted to the engine's format on the
// service thread into a ring, mixed from the ring on the audio thread. The position is counted
// in frames actually mixed.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/audio/resampler.h"
#include "platform/audio/ring_buffer.h"
#include "platform/mci/wave_content.h"

namespace mci {

class WavePlayback final : public audio::Voice {
 public:
  WavePlayback(const WaveFormat& file, sf_count_t from, sf_count_t to, audio::Format out);

  // Service side (under the device's lock): decodes until the ring is full, or until
  // `at_most` more output frames were queued.
  void fill(WaveContent& content, std::size_t at_most = SIZE_MAX);
  // Before the voice starts: the first part of the ring, so that the sound does not wait for
  // the whole ring to be read (the service thread fills the rest at once).
  void fill_start(WaveContent& content);
  // Every frame of the range was mixed; heard() once the listener has heard the last one.
  bool finished() const { return finished_.load(); }
  bool heard() const;
  // The engine's output frame just after this voice's last mixed frame.
  std::uint64_t last_frame_at() const { return last_at_.load(std::memory_order_acquire); }
  // Where the range stands now as heard, in file frames.
  sf_count_t position() const;
  // Where it ends: the end of the range, or where the file's data ran out before it.
  sf_count_t end() const { return end_; }
  void set_paused(bool paused) { paused_.store(paused); }
  bool audible() const noexcept override { return !paused_.load() && !finished_.load(); }

  void render_add(float* mix, std::size_t frames) noexcept override;
  std::size_t ready() const noexcept override {
    if (paused_.load() || input_done_.load(std::memory_order_acquire)) return SIZE_MAX;
    return ring_.readable();
  }
  std::size_t ends_after() const noexcept override {
    if (paused_.load() || !input_done_.load(std::memory_order_acquire)) return SIZE_MAX;
    return finished_.load() ? 0 : ring_.readable();
  }

 private:
  const WaveFormat file_;
  const audio::Format out_;
  const sf_count_t from_;
  sf_count_t end_;
  sf_count_t next_read_;
  std::unique_ptr<audio::Resampler> resampler_;
  std::vector<float> decoded_;   // file channels
  std::vector<float> mapped_;    // output channels, file rate
  std::vector<float> pending_;   // output channels and rate, waiting for room in the ring
  std::size_t pending_frames_ = 0;
  std::size_t pending_at_ = 0;
  bool decode_done_ = false;

  audio::FrameRing ring_;
  std::vector<float> scratch_;  // audio thread
  std::atomic<bool> paused_{false};
  std::atomic<bool> input_done_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> mixed_{0};
  std::atomic<std::uint64_t> last_at_{0};
};

}  // namespace mci
