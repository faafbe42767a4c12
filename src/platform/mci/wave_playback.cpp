#include "platform/mci/wave_playback.h"

#include <algorithm>

namespace mci {

namespace {

// Frames read from the file per step.
constexpr sf_count_t read_block = 2048;
// The ring holds this much output: enough to ride over a slow disk or a busy service thread,
// and to hand the sound server a whole turn of its long queue at once.
constexpr int ring_milliseconds = 3000;
// Read before the voice starts.
constexpr int start_milliseconds = 1000;

}  // namespace

WavePlayback::WavePlayback(const WaveFormat& file, sf_count_t from, sf_count_t to, audio::Format out)
    : audio::Voice(audio::Group::wave), file_(file), out_(out), from_(from), end_(to), next_read_(from) {
  if (file.rate != out.rate) resampler_ = std::make_unique<audio::Resampler>(file.rate, out.rate, out.channels);
  decoded_.resize(static_cast<std::size_t>(read_block) * file.channels);
  mapped_.resize(static_cast<std::size_t>(read_block) * out.channels);
  // Room for one block's output at any ratio, plus the resampler's flushed tail.
  const std::size_t most = static_cast<std::size_t>(read_block) * out.rate / file.rate + 4096;
  pending_.resize(most * out.channels);
  ring_.reset(static_cast<std::size_t>(out.rate) * ring_milliseconds / 1000, out.channels);
  scratch_.resize(audio::max_render_frames * out.channels);
}

void WavePlayback::fill_start(WaveContent& content) {
  fill(content, ring_.capacity() * start_milliseconds / ring_milliseconds);
}

void WavePlayback::fill(WaveContent& content, std::size_t at_most) {
  const std::size_t ch = static_cast<std::size_t>(out_.channels);
  std::size_t queued = 0;
  while (queued < at_most) {
    if (pending_at_ < pending_frames_) {
      const std::size_t n = ring_.write(&pending_[pending_at_ * ch], pending_frames_ - pending_at_);
      pending_at_ += n;
      queued += n;
      if (pending_at_ < pending_frames_) return;  // the ring is full
    }
    pending_at_ = pending_frames_ = 0;
    if (decode_done_) {
      input_done_.store(true, std::memory_order_release);
      return;
    }
    const sf_count_t want = std::min(read_block, end_ - next_read_);
    sf_count_t got = want > 0 ? content.read_float(next_read_, decoded_.data(), want) : 0;
    if (got < want) end_ = next_read_ + got;  // the data ran out early (a truncated file)
    next_read_ += got;
    audio::map_channels(decoded_.data(), file_.channels, mapped_.data(), out_.channels, static_cast<std::size_t>(got));
    if (!resampler_) {
      std::copy_n(mapped_.data(), static_cast<std::size_t>(got) * ch, pending_.data());
      pending_frames_ = static_cast<std::size_t>(got);
      if (got == 0) decode_done_ = true;
      continue;
    }
    const std::size_t capacity = pending_.size() / ch;
    if (got > 0) {
      std::size_t used = 0;
      while (used < static_cast<std::size_t>(got) && pending_frames_ < capacity) {
        std::size_t made = 0;
        const std::size_t took = resampler_->process(&mapped_[used * ch], static_cast<std::size_t>(got) - used,
                                                     &pending_[pending_frames_ * ch], capacity - pending_frames_, &made);
        used += took;
        pending_frames_ += made;
        if (took == 0 && made == 0) break;
      }
    } else {
      // End of input: take the resampler's tail.
      std::size_t made = 0;
      resampler_->process(nullptr, 0, &pending_[0], capacity, &made);
      pending_frames_ = made;
      if (made == 0) decode_done_ = true;
    }
  }
}

bool WavePlayback::heard() const { return finished_.load() && audio::engine().frames_played() >= last_frame_at(); }

sf_count_t WavePlayback::position() const {
  if (heard()) return end_;
  // The frames mixed after the listener's point are still on their way to the speaker.
  const std::uint64_t played = audio::engine().frames_played();
  const std::uint64_t last = last_frame_at();
  const std::uint64_t mixed = mixed_.load();
  const std::uint64_t out_frames = mixed - std::min(mixed, last > played ? last - played : 0);
  const sf_count_t in_frames = static_cast<sf_count_t>(out_frames * static_cast<std::uint64_t>(file_.rate) / out_.rate);
  return std::min(from_ + in_frames, end_);
}

void WavePlayback::render_add(float* mix, std::size_t frames) noexcept {
  if (paused_.load(std::memory_order_relaxed) || finished_.load(std::memory_order_relaxed)) return;
  const std::size_t n = ring_.read(scratch_.data(), std::min(frames, audio::max_render_frames));
  const std::size_t samples = n * static_cast<std::size_t>(out_.channels);
  for (std::size_t i = 0; i < samples; ++i) mix[i] += scratch_[i];
  mixed_.fetch_add(n, std::memory_order_relaxed);
  if (n > 0) last_at_.store(audio::engine().frames_rendered() + n, std::memory_order_release);
  if (input_done_.load(std::memory_order_acquire) && ring_.readable() == 0) finished_.store(true);
}

}  // namespace mci
