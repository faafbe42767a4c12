#include "platform/mci/cd_playback.h"

#include <algorithm>
#include <chrono>

namespace mci {

namespace {

// Sectors per read: a little over a fifth of a second, few enough that a slow drive does not
// hold the reader long, many enough that reads stay cheap.
constexpr int read_sectors = 16;
// The ring holds this much output: a drive that spins up again or re-reads a damaged
// stretch must not make the sound stutter, and the sound server takes a whole turn of its long
// queue at once.
constexpr int ring_milliseconds = 3000;
// How often the reader looks for room in the ring (the audio thread cannot wake it).
constexpr auto reader_nap = std::chrono::milliseconds(20);
// The audio thread mixes in blocks of at most this many frames.
constexpr std::size_t scratch_frames = 4096;

}  // namespace

CdPlayback::CdPlayback(Disc& disc, std::int64_t from, std::int64_t to, audio::Format out)
    : audio::Voice(audio::Group::cd), disc_(disc), out_(out), from_(from), to_(std::max(from, to)), next_(from) {
  if (out.rate != cd_rate) resampler_ = std::make_unique<audio::Resampler>(cd_rate, out.rate, out.channels);
  const std::size_t block = static_cast<std::size_t>(read_sectors) * cd_frames_per_sector;
  sectors_.resize(block * 2);
  converted_.resize(block * static_cast<std::size_t>(out.channels));
  // Room for one block's output at any ratio, plus the resampler's flushed tail.
  const std::size_t most = block * static_cast<std::size_t>(out.rate) / cd_rate + 4096;
  pending_.resize(most * static_cast<std::size_t>(out.channels));
  ring_.reset(static_cast<std::size_t>(out.rate) * ring_milliseconds / 1000, out.channels);
  scratch_.resize(scratch_frames * static_cast<std::size_t>(out.channels));
}

CdPlayback::~CdPlayback() {
  {
    std::lock_guard lock(stop_mutex_);
    stop_ = true;
  }
  stop_cv_.notify_all();
  if (reader_.joinable()) reader_.join();
}

void CdPlayback::start(bool own_thread) {
  if (own_thread) reader_ = std::thread([this] { reader_loop(); });
}

void CdPlayback::pump() {
  while (step()) {
  }
}

void CdPlayback::prime(std::size_t frames) {
  while (ring_.readable() < frames && step()) {
  }
}

void CdPlayback::reader_loop() {
  std::unique_lock lock(stop_mutex_);
  while (!stop_ && !input_done_.load()) {
    lock.unlock();
    const bool moved = step();
    lock.lock();
    if (!moved) stop_cv_.wait_for(lock, reader_nap, [this] { return stop_; });
  }
}

bool CdPlayback::step() {
  const std::size_t ch = static_cast<std::size_t>(out_.channels);
  if (pending_at_ < pending_frames_) {
    const std::size_t n = ring_.write(&pending_[pending_at_ * ch], pending_frames_ - pending_at_);
    pending_at_ += n;
    return n > 0;
  }
  pending_at_ = pending_frames_ = 0;
  if (input_done_.load()) return false;
  if (read_done_) {
    // The resampler's tail, then the end of the input.
    std::size_t made = 0;
    if (resampler_) resampler_->process(nullptr, 0, pending_.data(), pending_.size() / ch, &made);
    pending_frames_ = made;
    if (made == 0) input_done_.store(true, std::memory_order_release);
    return made > 0;
  }
  const std::int32_t sector = static_cast<std::int32_t>(next_ / cd_frames_per_sector);
  const std::int64_t skip = next_ - std::int64_t{sector} * cd_frames_per_sector;
  const std::int64_t wanted_sectors = (to_ - std::int64_t{sector} * cd_frames_per_sector + cd_frames_per_sector - 1) / cd_frames_per_sector;
  const int count = static_cast<int>(std::min<std::int64_t>(read_sectors, wanted_sectors));
  if (count <= 0) {
    read_done_ = true;
    return true;
  }
  if (!disc_.read(sector, count, sectors_.data())) {
    failed_.store(true);
    input_done_.store(true, std::memory_order_release);
    return false;
  }
  const std::int64_t frames = std::min<std::int64_t>(std::int64_t{count} * cd_frames_per_sector - skip, to_ - next_);
  const std::int16_t* in = sectors_.data() + skip * 2;
  for (std::int64_t f = 0; f < frames; ++f) {
    const float l = in[2 * f] / 32768.0f;
    const float r = in[2 * f + 1] / 32768.0f;
    float* o = &converted_[static_cast<std::size_t>(f) * ch];
    if (ch == 1) {
      o[0] = 0.5f * (l + r);
    } else {
      o[0] = l;
      o[1] = r;
      for (std::size_t c = 2; c < ch; ++c) o[c] = 0.0f;
    }
  }
  next_ += frames;
  if (next_ >= to_) read_done_ = true;
  if (!resampler_) {
    std::copy_n(converted_.data(), static_cast<std::size_t>(frames) * ch, pending_.data());
    pending_frames_ = static_cast<std::size_t>(frames);
    return true;
  }
  std::size_t used = 0;
  const std::size_t capacity = pending_.size() / ch;
  while (used < static_cast<std::size_t>(frames) && pending_frames_ < capacity) {
    std::size_t made = 0;
    const std::size_t took = resampler_->process(&converted_[used * ch], static_cast<std::size_t>(frames) - used,
                                                 &pending_[pending_frames_ * ch], capacity - pending_frames_, &made);
    used += took;
    pending_frames_ += made;
    if (took == 0 && made == 0) break;
  }
  return true;
}

bool CdPlayback::heard() const { return finished_.load() && audio::engine().frames_played() >= last_frame_at(); }

std::int64_t CdPlayback::position() const {
  if (heard()) return to_;
  // The frames mixed after the listener's point are still on their way to the speaker.
  const std::uint64_t played = audio::engine().frames_played();
  const std::uint64_t last = last_frame_at();
  const std::uint64_t mixed = mixed_.load();
  const std::uint64_t out_frames = mixed - std::min(mixed, last > played ? last - played : 0);
  const std::int64_t in_frames = static_cast<std::int64_t>(out_frames * cd_rate / static_cast<std::uint64_t>(out_.rate));
  return std::min(from_ + in_frames, to_);
}

void CdPlayback::render_add(float* mix, std::size_t frames) noexcept {
  if (finished_.load(std::memory_order_relaxed)) return;
  const std::size_t ch = static_cast<std::size_t>(out_.channels);
  const std::uint64_t block_start = audio::engine().frames_rendered();
  std::size_t offset = 0;
  while (frames > 0) {
    const std::size_t n = ring_.read(scratch_.data(), std::min(frames, scratch_frames));
    if (n == 0) break;
    const unsigned muted = ch >= 2 ? muted_.load(std::memory_order_relaxed) : 0;
    if (muted == 0) {
      for (std::size_t i = 0; i < n * ch; ++i) mix[i] += scratch_[i];
    } else {
      for (std::size_t i = 0; i < n * ch; ++i)
        if (!(muted & (1u << (i % ch))) || i % ch >= 2) mix[i] += scratch_[i];
    }
    offset += n;
    last_at_.store(block_start + offset, std::memory_order_release);
    mixed_.fetch_add(n, std::memory_order_relaxed);
    mix += n * ch;
    frames -= n;
  }
  if (input_done_.load(std::memory_order_acquire) && !failed_.load() && ring_.readable() == 0) finished_.store(true);
}

}  // namespace mci
