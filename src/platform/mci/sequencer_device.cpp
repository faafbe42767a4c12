// The sequencer device: one MIDI file, rendered on the service thread by the synthesizer in
// large blocks into a ring that the audio thread mixes. The position is counted in frames the
// audio thread has actually mixed, so the end-of-play notice comes when the music ends by the
// file's tempo map, however long the last notes ring.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/audio/resampler.h"
#include "platform/audio/ring_buffer.h"
#include "platform/mci/sequencer.h"
#include "platform/mci/sequencer_synth.h"

namespace mci {

namespace {

// The synthesizer renders this many frames per call: in small periods it costs several times
// the CPU for the same music.
constexpr std::size_t render_block = 1024;
// Rendered ahead of the audio thread: more than a sound server asks for at once, and enough
// to ride over a late round of the service thread.
constexpr std::size_t ring_frames = 32768;
// Rendered before a play returns: what a sound server asks for when a sound starts.
constexpr std::size_t first_fill_frames = 24576;
// Frames already mixed that stay in the ring, so that a pause can give back those the
// listener had not heard yet (a sound server queues less than this).
constexpr std::size_t history_frames = 32768;
// Used for a file opened while no sound device can be had; a later play sets the real rate.
constexpr int fallback_rate = 44100;

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

class SequencerVoice final : public audio::Voice {
 public:
  SequencerVoice(int channels) : audio::Voice(audio::Group::synth), channels_(channels) {
    ring_.reset(ring_frames + history_frames, channels);
    scratch_.resize(render_block * static_cast<std::size_t>(channels));
  }
  int channels() const { return channels_; }
  // Only while the voice is not in the engine.
  void restart() {
    ring_.reset(ring_frames + history_frames, channels_);
    mixed_.store(0);
    last_at_.store(0);
    complete_.store(false);
  }
  // The range is rendered to its end: the ring holds all that is still to come.
  void set_complete(bool complete) { complete_.store(complete, std::memory_order_release); }
  std::size_t ready() const noexcept override {
    return complete_.load(std::memory_order_acquire) ? SIZE_MAX : ring_.readable();
  }
  // The end of the range is the end of the sequence by its tempo map: the synthesizer's release
  // after it is not played, so that what plays next starts where the music ends.
  std::size_t ends_after() const noexcept override {
    return complete_.load(std::memory_order_acquire) ? ring_.readable() : SIZE_MAX;
  }
  std::size_t room() const { return ring_.writable() > history_frames ? ring_.writable() - history_frames : 0; }
  std::size_t readable() const { return ring_.readable(); }
  // Only while the voice is not in the engine: the last `frames` mixed are mixed again.
  void rewind(std::uint64_t frames) {
    frames = std::min<std::uint64_t>(frames, std::min<std::uint64_t>(history_frames, mixed()));
    ring_.unread(static_cast<std::size_t>(frames));
    mixed_.fetch_sub(frames);
  }
  void write(const float* frames, std::size_t count) { ring_.write(frames, count); }
  std::uint64_t mixed() const { return mixed_.load(std::memory_order_acquire); }
  // The engine's output frame just after the last frame mixed.
  std::uint64_t last_frame_at() const { return last_at_.load(std::memory_order_acquire); }
  // Mixed frames that the listener has heard.
  std::uint64_t heard() const {
    const std::uint64_t played = audio::engine().frames_played();
    const std::uint64_t last = last_frame_at();
    const std::uint64_t mixed = this->mixed();
    return mixed - std::min(mixed, last > played ? last - played : 0);
  }

  void render_add(float* mix, std::size_t frames) noexcept override {
    const std::size_t ch = static_cast<std::size_t>(channels_);
    const float* start = mix;
    while (frames > 0) {
      const std::size_t n = ring_.read(scratch_.data(), std::min(frames, render_block));
      if (n == 0) return;
      for (std::size_t i = 0; i < n * ch; ++i) mix[i] += scratch_[i];
      last_at_.store(audio::engine().frames_rendered() + (mix - start) / ch + n, std::memory_order_release);
      mixed_.fetch_add(n, std::memory_order_release);
      mix += n * ch;
      frames -= n;
    }
  }

 private:
  const int channels_;
  audio::FrameRing ring_;
  std::vector<float> scratch_;
  std::atomic<std::uint64_t> mixed_{0};
  std::atomic<std::uint64_t> last_at_{0};
  std::atomic<bool> complete_{false};
};

// What a sequencer can do, with or without a file.
MCIERROR sequencer_capability(const Request& r, Reply& reply) {
  reply.kind = Reply::Kind::boolean;
  switch (r.item) {
    case MCI_GETDEVCAPS_CAN_PLAY:
    case MCI_GETDEVCAPS_HAS_AUDIO:
    case MCI_GETDEVCAPS_USES_FILES:
    case MCI_GETDEVCAPS_COMPOUND_DEVICE: reply.value = TRUE; return 0;
    case MCI_GETDEVCAPS_CAN_RECORD:
    case MCI_GETDEVCAPS_CAN_SAVE:
    case MCI_GETDEVCAPS_CAN_EJECT:
    case MCI_GETDEVCAPS_HAS_VIDEO: reply.value = FALSE; return 0;
    case MCI_GETDEVCAPS_DEVICE_TYPE:
      reply.kind = Reply::Kind::device_type;
      reply.value = MCI_DEVTYPE_SEQUENCER;
      return 0;
    default: return MCIERR_UNSUPPORTED_FUNCTION;
  }
}

// A sequencer named by its type for one query of what it can do or what it is
// ("capability sequencer can record"): it answers without a file, and does nothing else.
class SequencerWithoutFile final : public Device {
 public:
  DWORD time_format() const override { return MCI_FORMAT_MILLISECONDS; }
  DWORD device_type() const override { return MCI_DEVTYPE_SEQUENCER; }
  MCIERROR execute(const Request& r, Reply& reply) override {
    if (r.message == MCI_GETDEVCAPS) return sequencer_capability(r, reply);
    if (r.message == MCI_INFO && !(r.flags & MCI_INFO_FILE)) {
      reply.kind = Reply::Kind::text;
      reply.text = "MIDI sequencer";
      return 0;
    }
    return MCIERR_FILENAME_REQUIRED;
  }
};

class SequencerDevice final : public Device, public audio::Client {
 public:
  SequencerDevice(Notices* notices, std::string path, MidiSong song, std::unique_ptr<Synthesizer> synth)
      : notices_(notices), path_(std::move(path)), song_(std::move(song)), synth_(std::move(synth)) {
    length_ms_ = static_cast<DWORD>(std::min<std::int64_t>(ceil_div(song_.length_us, 1000), 0xFFFFFFFF));
    // The instruments the song selects are loaded now, not when the first play waits for them.
    synth_->keep_loaded(song_);
  }
  ~SequencerDevice() override {
    audio::engine().remove_client(this);
    std::lock_guard lock(mutex_);
    if (voice_ && mode_ == Mode::playing) audio::engine().remove_voice(voice_.get());
    Synthesizer::give_back(std::move(synth_));
  }
  void start_service() { audio::engine().add_client(this); }

  DWORD time_format() const override { return MCI_FORMAT_MILLISECONDS; }
  DWORD device_type() const override { return MCI_DEVTYPE_SEQUENCER; }

  MCIERROR execute(const Request& r, Reply& reply) override {
    std::lock_guard lock(mutex_);
    switch (r.message) {
      case MCI_PLAY: return play(r);
      case MCI_PAUSE: return pause();
      case MCI_RESUME: return resume();
      case MCI_STOP: return stop();
      case MCI_SEEK: return seek(r);
      case MCI_STATUS: return status(r, reply);
      case MCI_SET: return set(r);
      case MCI_GETDEVCAPS: return sequencer_capability(r, reply);
      case MCI_INFO:
        reply.kind = Reply::Kind::text;
        reply.text = (r.flags & MCI_INFO_FILE) ? path_ : "MIDI sequencer";
        return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  void wait_for_range() override {
    std::unique_lock lock(mutex_);
    wait_while(lock, changed_, [this] { return mode_ == Mode::playing; });
  }

  void catch_up() override { service(); }

  void service() override {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || mode_ != Mode::playing) return;
    if (audio::engine().output_lost()) {
      // The sound device went away and none took its place: the music stops where it was heard.
      end_range();
      notices_->failed();
      return;
    }
    fill(ring_frames);
    // The range has ended when its last frame was heard, or where the output can follow it with
    // what plays next at once, when it was mixed or a moment before it is heard. Told before
    // the voice leaves: the output must not run on between the two.
    if (voice_->mixed() >= static_cast<std::uint64_t>(end_frame_ - start_frame_) &&
        audio::engine().end_due(voice_->last_frame_at())) {
      audio::engine().end_told(voice_->last_frame_at());
      end_range(true);
      notices_->ended();
    }
  }

 private:
  enum class Mode { stopped, playing, paused };

  // ---- time --------------------------------------------------------------------------------
  std::int64_t frame_of_us(std::int64_t us) const { return ceil_div(us * rate_, 1000000); }
  std::int64_t us_of_frame(std::int64_t frame) const { return frame * 1000000 / rate_; }
  std::int64_t event_frame(const MidiEvent& e) const { return e.time_us * rate_ / 1000000; }
  std::int64_t length_us() const { return std::int64_t{length_ms_} * 1000; }
  // Where the music stands as heard.
  std::int64_t position_us() const {
    if (mode_ == Mode::stopped) return position_us_;
    const std::int64_t heard = start_frame_ + static_cast<std::int64_t>(mode_ == Mode::playing ? voice_->heard() : voice_->mixed());
    return std::min(us_of_frame(std::min(heard, end_frame_)), to_us_);
  }
  DWORD position_ms() const { return static_cast<DWORD>(std::min<std::int64_t>(position_us() / 1000, length_ms_)); }

  // ---- rendering ---------------------------------------------------------------------------
  // Renders until the ring holds `wanted` frames or the range is rendered to its end. Events
  // are sent to the synthesizer at their own frame, between partial renders.
  void fill(std::size_t wanted) {
    const std::size_t ch = static_cast<std::size_t>(channels_);
    while (render_frame_ < end_frame_ && voice_->room() >= render_block && voice_->readable() < wanted) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(render_block, end_frame_ - render_frame_));
      std::size_t done = 0;
      while (done < n) {
        const std::int64_t now = render_frame_ + static_cast<std::int64_t>(done);
        while (cursor_ < song_.events.size() && event_frame(song_.events[cursor_]) <= now)
          synth_->send(song_, song_.events[cursor_++]);
        std::size_t run = n - done;
        if (cursor_ < song_.events.size())
          run = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(run), event_frame(song_.events[cursor_]) - now));
        synth_->render(&stereo_[done * 2], run);
        done += run;
      }
      const float* out = stereo_.data();
      if (ch != 2) {
        audio::map_channels(stereo_.data(), 2, mapped_.data(), channels_, n);
        out = mapped_.data();
      }
      voice_->write(out, n);
      render_frame_ += static_cast<std::int64_t>(n);
    }
    voice_->set_complete(render_frame_ >= end_frame_);
  }

  // Makes the rendering match the engine's output (it can change between plays).
  MCIERROR prepare_output() {
    std::string why;
    if (!audio::engine().start_output(&why)) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    const audio::Format f = audio::engine().output_format();
    if (f.rate <= 0 || f.channels <= 0) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    // A range rendered for another output cannot go on: it ends where it stands.
    if (f.rate != rate_ || f.channels != channels_) end_range();
    if (f.rate != rate_) {
      rate_ = f.rate;
      synth_->set_rate(rate_);
    }
    if (!voice_ || f.channels != channels_) {
      channels_ = f.channels;
      voice_ = std::make_unique<SequencerVoice>(channels_);
      stereo_.assign(render_block * 2, 0.0f);
      mapped_.assign(render_block * static_cast<std::size_t>(channels_), 0.0f);
    }
    return 0;
  }

  // Starts a range at `from_us`: the synthesizer gets the state in force there, and the notes
  // from there on are played as they come, a note that starts exactly there included.
  void start_range(std::int64_t from_us, std::int64_t to_us) {
    to_us_ = to_us;
    start_frame_ = frame_of_us(from_us);
    render_frame_ = start_frame_;
    end_frame_ = std::max(start_frame_, frame_of_us(to_us));
    cursor_ = static_cast<std::size_t>(
        std::lower_bound(song_.events.begin(), song_.events.end(), from_us,
                         [](const MidiEvent& e, std::int64_t t) { return e.time_us < t; }) -
        song_.events.begin());
    synth_->reset();
    synth_->chase(song_, cursor_);
    voice_->restart();
    fill(first_fill_frames);
    audio::engine().add_voice(voice_.get());
    mode_ = Mode::playing;
  }

  // Ends the range in progress where it stands (heard), silencing what still sounds; `ended`:
  // it was played to its end, whose last frames may still be on their way.
  void end_range(bool ended = false) {
    if (mode_ == Mode::stopped) return;
    position_us_ = ended ? to_us_ : position_us();
    if (mode_ == Mode::playing) audio::engine().remove_voice(voice_.get(), ended);
    synth_->silence();
    mode_ = Mode::stopped;
    changed_.notify_all();
  }

  // ---- commands ----------------------------------------------------------------------------
  MCIERROR play(const Request& r) {
    if ((r.flags & MCI_FROM) && r.from > length_ms_) return MCIERR_OUTOFRANGE;
    if ((r.flags & MCI_TO) && r.to > length_ms_) return MCIERR_OUTOFRANGE;
    const std::int64_t from_us = (r.flags & MCI_FROM) ? std::int64_t{r.from} * 1000 : position_us();
    const std::int64_t to_us = (r.flags & MCI_TO) ? std::int64_t{r.to} * 1000 : length_us();
    if (to_us < from_us) return MCIERR_OUTOFRANGE;
    if (MCIERROR e = prepare_output()) return e;

    const bool had_range = mode_ != Mode::stopped;
    // Without a new start, the music goes on from where it stands; only a shorter end than
    // what is already rendered needs a fresh start.
    const bool go_on = had_range && !(r.flags & MCI_FROM) && frame_of_us(to_us) >= render_frame_;
    if (had_range) notices_->aborted();
    if (go_on) {
      to_us_ = to_us;
      end_frame_ = std::max(start_frame_, frame_of_us(to_us));
      if (mode_ == Mode::paused) {
        audio::engine().add_voice(voice_.get());
        mode_ = Mode::playing;
      }
    } else {
      end_range();
      start_range(from_us, to_us);
    }
    notices_->defer();
    if (voice_->mixed() >= static_cast<std::uint64_t>(end_frame_ - start_frame_) && render_frame_ >= end_frame_) {
      // An empty range has played to its end at once.
      end_range();
      notices_->ended();
    }
    return 0;
  }

  // A pause ends the notice of the range: whatever comes next says nothing more about it.
  MCIERROR pause() {
    if (mode_ == Mode::playing) {
      // The sound stops at once (what was queued for the speaker is dropped when nothing else
      // sounds) and goes on later from the frame the listener heard last.
      const std::uint64_t unheard = voice_->mixed() - voice_->heard();
      audio::engine().remove_voice(voice_.get());
      voice_->rewind(unheard);
      mode_ = Mode::paused;
      changed_.notify_all();
      notices_->aborted();
    }
    return 0;
  }

  MCIERROR resume() {
    if (mode_ == Mode::paused) {
      std::string why;
      // The sound device may have gone (and come back) while paused.
      if (!audio::engine().start_output(&why)) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
      audio::engine().add_voice(voice_.get());
      mode_ = Mode::playing;
    }
    return 0;
  }

  MCIERROR stop() {
    if (mode_ != Mode::stopped) {
      end_range();
      notices_->aborted();
    }
    return 0;
  }

  MCIERROR seek(const Request& r) {
    const int targets = ((r.flags & MCI_SEEK_TO_START) != 0) + ((r.flags & MCI_SEEK_TO_END) != 0) + ((r.flags & MCI_TO) != 0);
    if (targets > 1) return MCIERR_FLAGS_NOT_COMPATIBLE;
    std::int64_t target = 0;
    if (r.flags & MCI_SEEK_TO_END) target = length_us();
    if (r.flags & MCI_TO) {
      if (r.to > length_ms_) return MCIERR_OUTOFRANGE;
      target = std::int64_t{r.to} * 1000;
    }
    stop();
    position_us_ = target;
    return 0;
  }

  MCIERROR status(const Request& r, Reply& reply) {
    reply.kind = Reply::Kind::integer;
    // A sequence is one track to MCI, whatever the file holds.
    if ((r.flags & MCI_TRACK) && (r.flags & MCI_STATUS_START)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if ((r.flags & MCI_TRACK) && r.track != 1) return MCIERR_OUTOFRANGE;
    switch (r.item) {
      case MCI_STATUS_POSITION:
        reply.kind = Reply::Kind::time;
        reply.value = (r.flags & (MCI_STATUS_START | MCI_TRACK)) ? 0 : position_ms();
        return 0;
      case MCI_STATUS_LENGTH:
        reply.kind = Reply::Kind::length;
        reply.value = length_ms_;
        return 0;
      case MCI_STATUS_MODE:
        reply.kind = Reply::Kind::mode;
        reply.value = mode_ == Mode::playing ? MCI_MODE_PLAY : mode_ == Mode::paused ? MCI_MODE_PAUSE : MCI_MODE_STOP;
        return 0;
      case MCI_STATUS_MEDIA_PRESENT:
      case MCI_STATUS_READY:
        reply.kind = Reply::Kind::boolean;
        reply.value = TRUE;
        return 0;
      case MCI_STATUS_TIME_FORMAT:
        reply.kind = Reply::Kind::time_format;
        reply.value = MCI_FORMAT_MILLISECONDS;
        return 0;
      case MCI_STATUS_NUMBER_OF_TRACKS:
      case MCI_STATUS_CURRENT_TRACK:
        reply.value = 1;
        return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  MCIERROR set(const Request& r) {
    if (r.flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED)) return MCIERR_UNSUPPORTED_FUNCTION;
    // "video on|off": there is no picture to show or hide; nothing to do.
    if ((r.flags & MCI_SET_VIDEO) && !(r.flags & (MCI_SET_ON | MCI_SET_OFF))) return MCIERR_MISSING_PARAMETER;
    if ((r.flags & MCI_SET_TIME_FORMAT) && r.time_format != MCI_FORMAT_MILLISECONDS) return MCIERR_BAD_TIME_FORMAT;
    return 0;
  }

  Notices* notices_;
  std::mutex mutex_;
  std::condition_variable changed_;  // the range in progress ended or paused
  const std::string path_;
  const MidiSong song_;
  std::unique_ptr<Synthesizer> synth_;
  DWORD length_ms_ = 0;

  int rate_ = 0;
  int channels_ = 0;
  std::unique_ptr<SequencerVoice> voice_;
  std::vector<float> stereo_;
  std::vector<float> mapped_;

  Mode mode_ = Mode::stopped;
  std::int64_t position_us_ = 0;  // while stopped
  // The range in progress: song frames at the engine's rate.
  std::int64_t to_us_ = 0;
  std::int64_t start_frame_ = 0;
  std::int64_t render_frame_ = 0;
  std::int64_t end_frame_ = 0;
  std::size_t cursor_ = 0;  // the next event to send
};

MCIERROR midi_error(MidiError e) {
  switch (e) {
    case MidiError::none: return 0;
    case MidiError::missing: return MCIERR_FILE_NOT_FOUND;
    case MidiError::unreadable: return MCIERR_FILE_READ;
    default: return MCIERR_INVALID_FILE;
  }
}

}  // namespace

std::unique_ptr<Device> open_sequencer_device(const OpenRequest& request, MCIERROR* error) {
  if (request.new_element) {
    *error = MCIERR_UNSUPPORTED_FUNCTION;
    return nullptr;
  }
  if (request.element.empty()) {
    if (request.auto_open_for == MCI_GETDEVCAPS || request.auto_open_for == MCI_INFO)
      return std::make_unique<SequencerWithoutFile>();
    *error = MCIERR_FILENAME_REQUIRED;
    return nullptr;
  }
  MidiSong song;
  if (MCIERROR e = midi_error(read_midi_file(request.element, &song))) {
    *error = e;
    return nullptr;
  }
  std::string why;
  const int rate = audio::engine().start_output(&why) && audio::engine().output_format().rate > 0
                       ? audio::engine().output_format().rate
                       : fallback_rate;
  MCIERROR e = 0;
  auto synth = Synthesizer::take(soundfont_path(), rate, song, &e);
  if (!synth) {
    *error = e;
    return nullptr;
  }
  auto device = std::make_unique<SequencerDevice>(request.notices, request.element, std::move(song), std::move(synth));
  device->start_service();
  return device;
}

}  // namespace mci
