// A single-producer, single-consumer ring of interleaved float frames. One thread writes, one
// other thread reads; neither ever blocks, locks or allocates. The storage is made once, by
// the owner, before either thread uses it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace audio {

class FrameRing {
 public:
  FrameRing() = default;
  FrameRing(std::size_t capacity_frames, int channels) { reset(capacity_frames, channels); }

  // Not thread-safe: only while neither side runs.
  void reset(std::size_t capacity_frames, int channels) {
    channels_ = channels;
    capacity_ = capacity_frames;
    data_.assign(capacity_frames * static_cast<std::size_t>(channels), 0.0f);
    read_.store(0);
    write_.store(0);
  }

  int channels() const { return channels_; }
  std::size_t capacity() const { return capacity_; }
  std::size_t readable() const { return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire); }
  std::size_t writable() const { return capacity_ - readable(); }

  // Producer: copies up to `frames` frames in; returns how many fitted.
  std::size_t write(const float* src, std::size_t frames) {
    const std::size_t w = write_.load(std::memory_order_relaxed);
    const std::size_t r = read_.load(std::memory_order_acquire);
    const std::size_t n = std::min(frames, capacity_ - (w - r));
    copy_in(w, src, n);
    write_.store(w + n, std::memory_order_release);
    return n;
  }

  // Consumer: gives back the last `frames` frames read, to be read again. They are still there
  // only while the producer leaves that much room unwritten.
  void unread(std::size_t frames) { read_.store(read_.load(std::memory_order_relaxed) - frames, std::memory_order_release); }

  // Consumer: copies up to `frames` frames out; returns how many there were.
  std::size_t read(float* dst, std::size_t frames) {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    const std::size_t w = write_.load(std::memory_order_acquire);
    const std::size_t n = std::min(frames, w - r);
    copy_out(r, dst, n);
    read_.store(r + n, std::memory_order_release);
    return n;
  }

 private:
  void copy_in(std::size_t at, const float* src, std::size_t n) {
    const std::size_t start = at % capacity_;
    const std::size_t first = std::min(n, capacity_ - start);
    std::memcpy(&data_[start * channels_], src, first * channels_ * sizeof(float));
    std::memcpy(&data_[0], src + first * channels_, (n - first) * channels_ * sizeof(float));
  }
  void copy_out(std::size_t at, float* dst, std::size_t n) {
    const std::size_t start = at % capacity_;
    const std::size_t first = std::min(n, capacity_ - start);
    std::memcpy(dst, &data_[start * channels_], first * channels_ * sizeof(float));
    std::memcpy(dst + first * channels_, &data_[0], (n - first) * channels_ * sizeof(float));
  }

  std::vector<float> data_;
  std::size_t capacity_ = 0;
  int channels_ = 2;
  // Running frame counts; their difference is the fill. They never wrap in practice (64 bits).
  std::atomic<std::size_t> read_{0};
  std::atomic<std::size_t> write_{0};
};

}  // namespace audio
