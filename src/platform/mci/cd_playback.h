// One play range of the CD: sectors read by the CD reader's thread (under the tests' virtual
// clock, by the service thread, so that a test is deterministic), converted to the engine's
// format into a ring that the audio thread mixes. Positions count frames actually mixed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/audio/resampler.h"
#include "platform/audio/ring_buffer.h"
#include "platform/mci/cd_disc.h"

namespace mci {

class CdPlayback final : public audio::Voice {
 public:
  // `from` and `to` are CD frames (1/44100 s) from the start of the disc's sectors.
  CdPlayback(Disc& disc, std::int64_t from, std::int64_t to, audio::Format out);
  ~CdPlayback() override;
  CdPlayback(const CdPlayback&) = delete;
  CdPlayback& operator=(const CdPlayback&) = delete;

  // With its own thread the reader runs until the range is read; without, pump() reads.
  void start(bool own_thread);
  // Reads until the ring is full or the range is read (service thread, no own thread).
  void pump();
  // Before start: reads until the ring holds `frames` or the range is read.
  void prime(std::size_t frames);

  // Everything was read and mixed; heard() once the listener has heard the last frame.
  bool finished() const { return finished_.load(); }
  bool heard() const;
  // The engine's output frame just after this voice's last mixed frame.
  std::uint64_t last_frame_at() const { return last_at_.load(std::memory_order_acquire); }
  // A sector could not be read (the disc went away, a damaged image).
  bool failed() const { return failed_.load() && ring_.readable() == 0; }
  // Where the range stands as heard, in CD frames.
  std::int64_t position() const;

  void render_add(float* mix, std::size_t frames) noexcept override;
  std::size_t ready() const noexcept override {
    return input_done_.load(std::memory_order_acquire) ? SIZE_MAX : ring_.readable();
  }
  std::size_t ends_after() const noexcept override {
    if (!input_done_.load(std::memory_order_acquire) || failed_.load()) return SIZE_MAX;
    return finished_.load() ? 0 : ring_.readable();
  }
  // Silences output channels: bit 0 the left, bit 1 the right ("set ... audio ... off").
  void set_muted(unsigned channels) { muted_.store(channels, std::memory_order_relaxed); }

 private:
  // Moves one block of sound on: waiting output into the ring, or one read. False when there
  // is nothing to do now (the ring is full, or the range is read).
  bool step();
  void reader_loop();

  Disc& disc_;
  const audio::Format out_;
  const std::int64_t from_;
  const std::int64_t to_;
  std::int64_t next_;  // the next CD frame to read
  std::unique_ptr<audio::Resampler> resampler_;
  std::vector<std::int16_t> sectors_;
  std::vector<float> converted_;  // output channels, CD rate
  std::vector<float> pending_;    // output channels and rate, waiting for room in the ring
  std::size_t pending_frames_ = 0;
  std::size_t pending_at_ = 0;
  bool read_done_ = false;

  audio::FrameRing ring_;
  std::vector<float> scratch_;  // audio thread
  std::atomic<bool> input_done_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> mixed_{0};
  std::atomic<std::uint64_t> last_at_{0};
  std::atomic<unsigned> muted_{0};

  std::thread reader_;
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stop_ = false;
};

}  // namespace mci
