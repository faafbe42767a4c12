// The waveaudio driver: plays a sound file (or a recording) through the audio engine, records
// from the sound input into temporary files inserted at the current position, and saves the
// result as a PCM WAV.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/audio/engine.h"
#include "platform/audio/resampler.h"
#include "platform/mci/driver.h"
#include "platform/mci/lost_recordings.h"
#include "platform/mci/wave_playback.h"
#include "platform/mci/wave_recording.h"

namespace mci {

namespace {

std::mutex folder_mutex;
std::string folder_override;

bool make_folders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

class WaveDevice final : public Device, public audio::Client {
 public:
  explicit WaveDevice(Notices* notices) : notices_(notices) {}
  ~WaveDevice() override {
    audio::engine().remove_client(this);
    std::lock_guard lock(mutex_);
    stop_playback(false);
    if (recordings_kept_on_close()) {
      // An exit forced by a signal: the unsaved sound stays for the next start to offer.
      if (recording_) recording_->keep(paused_);
      for (const auto& f : content_.temporaries()) f->keep_on_disk();
    } else if (recording_) {
      recording_->abandon();
    }
    recording_.reset();
    audio::engine().stop_capture(this);
  }

  // Opens a file; a recording left behind (recovered) becomes this device's own working file,
  // held by the locked descriptor `lock_fd`.
  MCIERROR open_file(const std::string& path, bool recovered = false) {
    MCIERROR error = 0;
    int lock_fd = -1;
    if (recovered && (lock_fd = take_over_lost_recording(path, &error)) < 0) return error;
    auto file = SoundFile::open(path, recovered, &error);
    if (!file) {
      if (lock_fd >= 0) ::close(lock_fd);
      return error;
    }
    if (recovered) file->hold_lock(lock_fd);
    const SF_INFO& info = file->info();
    format_.rate = info.samplerate;
    format_.channels = info.channels;
    switch (info.format & SF_FORMAT_SUBMASK) {
      case SF_FORMAT_PCM_S8:
      case SF_FORMAT_PCM_U8: format_.bits = 8; break;
      case SF_FORMAT_PCM_24: format_.bits = 24; break;
      case SF_FORMAT_PCM_32: format_.bits = 32; break;
      case SF_FORMAT_FLOAT: format_.bits = 32; format_.floating = true; break;
      case SF_FORMAT_DOUBLE: format_.bits = 64; format_.floating = true; break;
      default: format_.bits = 16; break;  // compressed files save as 16-bit PCM
    }
    content_.append(file, 0, info.frames);
    element_ = path;
    return 0;
  }
  void start_service() { audio::engine().add_client(this); }

  DWORD time_format() const override { return time_format_; }
  DWORD device_type() const override { return MCI_DEVTYPE_WAVEFORM_AUDIO; }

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
      case MCI_CUE: return cue(r);
      case MCI_RECORD: return record(r);
      case MCI_SAVE: return save(r.path);
      case MCI_DELETE: return cut(r);
      case MCI_GETDEVCAPS: return capability(r, reply);
      case MCI_INFO:
        // A device without a file (a new recording not yet saved) has no name to give.
        if ((r.flags & MCI_INFO_FILE) && element_.empty()) return MCIERR_NONAPPLICABLE_FUNCTION;
        reply.kind = Reply::Kind::text;
        reply.text = (r.flags & MCI_INFO_FILE) ? element_ : "Wave audio";
        return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  void wait_for_range() override {
    // A recording with no end would never be done: waiting for it returns at once.
    std::unique_lock lock(mutex_);
    wait_while(lock, changed_, [this] {
      return (playback_ && !paused_) || (recording_ && !paused_ && recording_limited_);
    });
  }

  void catch_up() override { service(); }

  // The service thread: keep the voice fed, notice its end, write what was captured.
  void service() override {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (playback_ && !paused_ && audio::engine().output_lost()) {
      // The sound device went away and none took its place: the play ends where it was heard.
      stop_playback(false);
      notices_->failed();
    }
    if (playback_) {
      playback_->fill(content_);
      // The range has ended when its last frame was heard, or where the output can follow it
      // with what plays next at once, when it was mixed or a moment before it is heard.
      if (playback_->finished() && audio::engine().end_due(playback_->last_frame_at())) {
        // Told before the voice leaves: the output must not run on between the two.
        const sf_count_t at = playback_->end();
        audio::engine().end_told(playback_->last_frame_at());
        stop_playback(false, true);
        position_ = at;
        notices_->ended();
      }
    }
    if (recording_ && audio::engine().capture_lost(this)) {
      // The input went away: the recording ends with what came, kept and saveable.
      finish_recording(false);
      notices_->failed();
    }
    if (recording_) {
      drain_recording();
      if (recording_ && recording_->full()) {
        // A recording "to" a position has reached it.
        finish_recording(false);
        notices_->ended();
      }
    }
  }

 private:
  // ---- positions ---------------------------------------------------------------------------
  sf_count_t to_frames(DWORD t) const {
    switch (time_format_) {
      case MCI_FORMAT_SAMPLES: return t;
      case MCI_FORMAT_BYTES: return t / std::max(1, format_.block_align());
      // Rounded up, so that a position read back in milliseconds is the one that was set.
      default: return static_cast<sf_count_t>((static_cast<std::uint64_t>(t) * format_.rate + 999) / 1000);
    }
  }
  DWORD to_time(sf_count_t frames) const {
    std::uint64_t v;
    switch (time_format_) {
      case MCI_FORMAT_SAMPLES: v = static_cast<std::uint64_t>(frames); break;
      case MCI_FORMAT_BYTES: v = static_cast<std::uint64_t>(frames) * format_.block_align(); break;
      default: v = static_cast<std::uint64_t>(frames) * 1000 / format_.rate; break;
    }
    return static_cast<DWORD>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
  }
  sf_count_t length() const { return content_.length() + (recording_ ? recording_->frames() : 0); }
  sf_count_t position() const {
    if (playback_) return playback_->position();
    if (recording_) return recording_->insert_at() + recording_->frames();
    return position_;
  }
  DWORD mode() const {
    if (recording_) return paused_ ? MCI_MODE_PAUSE : MCI_MODE_RECORD;
    if (playback_) return paused_ ? MCI_MODE_PAUSE : MCI_MODE_PLAY;
    return cued_ ? MCI_MODE_PAUSE : MCI_MODE_STOP;
  }

  // ---- transport -----------------------------------------------------------------------------
  // A cue holds the device ready (reported paused) until the next command that plays, records,
  // moves or stops; its notice is sent then, as cut short.
  void end_cue() {
    if (!cued_) return;
    cued_ = false;
    notices_->aborted();
  }

  // Ends a play in progress where it stands; `cut` says the range did not reach its end,
  // `ended` that it did (its last frames may still be on their way).
  void stop_playback(bool cut, bool ended = false) {
    end_cue();
    if (!playback_) return;
    position_ = playback_->position();
    audio::engine().remove_voice(playback_.get(), ended);
    playback_.reset();
    paused_ = false;
    changed_.notify_all();
    if (cut) notices_->aborted();
  }

  // `cut`: the recording did not reach its end (a stop, a play, a seek).
  MCIERROR finish_recording(bool cut = true) {
    end_cue();
    if (!recording_) return 0;
    drain_recording();
    if (!recording_) return 0;  // the disk filled up while draining
    const MCIERROR error = recording_->finish(content_);
    position_ = recording_->insert_at() + recording_->frames();
    recording_.reset();
    paused_ = false;
    audio::engine().stop_capture(this);
    changed_.notify_all();
    if (cut) notices_->aborted();
    return error;
  }

  void drain_recording() {
    if (recording_->drain(paused_) != 0) {
      // The disk is full (or failing): stop here and keep what was written.
      recording_->finish(content_);
      position_ = recording_->insert_at() + recording_->frames();
      recording_.reset();
      paused_ = false;
      audio::engine().stop_capture(this);
      changed_.notify_all();
      notices_->failed();
    }
  }

  MCIERROR play(const Request& r) {
    const sf_count_t len = length() - (recording_ ? recording_->frames() : 0);
    sf_count_t from = (r.flags & MCI_FROM) ? to_frames(r.from) : position();
    const sf_count_t to = (r.flags & MCI_TO) ? to_frames(r.to) : len;
    if (from > len || to > len || (r.flags & MCI_TO && to < from)) return MCIERR_OUTOFRANGE;
    std::string why;
    if (!audio::engine().start_output(&why)) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    if (recording_) {
      finish_recording();
      if (!(r.flags & MCI_FROM)) from = position_;
    }
    stop_playback(true);
    if (from > to) from = to;
    playback_ = std::make_unique<WavePlayback>(format_, from, to, audio::engine().output_format());
    playback_->fill_start(content_);
    audio::engine().add_voice(playback_.get());
    paused_ = false;
    notices_->defer();
    return 0;
  }

  // A pause ends the notice of the range it holds: the range is not over, and whatever the
  // caller does next (resume, play, stop) says nothing more about it.
  MCIERROR pause() {
    if (!playback_ && !recording_) return MCIERR_NONAPPLICABLE_FUNCTION;  // stopped, or cued
    if (!paused_) {
      paused_ = true;
      if (playback_) {
        // The sound stops at once (what was queued for the speaker is dropped) and goes on
        // later from the frame the listener heard last.
        const sf_count_t at = playback_->position();
        const sf_count_t end = playback_->end();
        audio::engine().remove_voice(playback_.get());
        playback_ = std::make_unique<WavePlayback>(format_, at, end, audio::engine().output_format());
        playback_->set_paused(true);
        playback_->fill(content_);
      }
      changed_.notify_all();
      notices_->aborted();
    }
    return 0;
  }

  MCIERROR resume() {
    if (!playback_ && !recording_) return MCIERR_NONAPPLICABLE_FUNCTION;
    if (!paused_) return 0;
    std::string why;
    // The sound device may have gone (and come back) while paused.
    if (playback_ && !audio::engine().start_output(&why)) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    paused_ = false;
    if (playback_) {
      playback_->set_paused(false);
      audio::engine().add_voice(playback_.get());
    }
    return 0;
  }

  MCIERROR stop() {
    stop_playback(true);
    return finish_recording();
  }

  MCIERROR seek(const Request& r) {
    const sf_count_t len = length() - (recording_ ? recording_->frames() : 0);
    sf_count_t target = 0;
    if (r.flags & MCI_SEEK_TO_END) target = len;
    else if (r.flags & MCI_TO) target = to_frames(r.to);
    if (((r.flags & MCI_SEEK_TO_START) != 0) + ((r.flags & MCI_SEEK_TO_END) != 0) + ((r.flags & MCI_TO) != 0) > 1)
      return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (target > len) return MCIERR_OUTOFRANGE;
    stop_playback(true);
    finish_recording();
    position_ = std::min(target, content_.length());
    return 0;
  }

  MCIERROR status(const Request& r, Reply& reply) {
    auto integer = [&](std::uint64_t v) {
      reply.kind = Reply::Kind::integer;
      reply.value = static_cast<DWORD>(v);
      return MCIERROR{0};
    };
    // A sound is one track.
    if ((r.flags & MCI_TRACK) && (r.flags & MCI_STATUS_START)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if ((r.flags & MCI_TRACK) && r.track != 1) return MCIERR_OUTOFRANGE;
    switch (r.item) {
      case MCI_STATUS_POSITION:
        reply.kind = Reply::Kind::time;
        reply.value = (r.flags & (MCI_STATUS_START | MCI_TRACK)) ? 0 : to_time(position());
        return 0;
      case MCI_STATUS_LENGTH:
        reply.kind = Reply::Kind::length;
        reply.value = to_time(length());
        return 0;
      case MCI_STATUS_MODE:
        reply.kind = Reply::Kind::mode;
        reply.value = mode();
        return 0;
      case MCI_STATUS_MEDIA_PRESENT:
      case MCI_STATUS_READY:
        reply.kind = Reply::Kind::boolean;
        reply.value = TRUE;
        return 0;
      case MCI_STATUS_TIME_FORMAT:
        reply.kind = Reply::Kind::time_format;
        reply.value = time_format_;
        return 0;
      case MCI_STATUS_NUMBER_OF_TRACKS:
      case MCI_STATUS_CURRENT_TRACK: return integer(1);
      case MCI_WAVE_STATUS_FORMATTAG:
        reply.kind = Reply::Kind::text;
        reply.value = WAVE_FORMAT_PCM;
        reply.text = "pcm";
        return 0;
      case MCI_WAVE_STATUS_CHANNELS: return integer(format_.channels);
      case MCI_WAVE_STATUS_SAMPLESPERSEC: return integer(format_.rate);
      case MCI_WAVE_STATUS_AVGBYTESPERSEC: return integer(format_.bytes_per_second());
      case MCI_WAVE_STATUS_BLOCKALIGN: return integer(format_.block_align());
      case MCI_WAVE_STATUS_BITSPERSAMPLE: return integer(format_.bits);
      case MCI_WAVE_STATUS_LEVEL: return integer(0);
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  MCIERROR set(const Request& r) {
    const DWORD wave_flags = MCI_WAVE_SET_FORMATTAG | MCI_WAVE_SET_CHANNELS | MCI_WAVE_SET_SAMPLESPERSEC |
                             MCI_WAVE_SET_AVGBYTESPERSEC | MCI_WAVE_SET_BLOCKALIGN | MCI_WAVE_SET_BITSPERSAMPLE;
    if (r.flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED)) return MCIERR_UNSUPPORTED_FUNCTION;
    // "video on|off": there is no picture to show or hide; nothing to do.
    if ((r.flags & MCI_SET_VIDEO) && !(r.flags & (MCI_SET_ON | MCI_SET_OFF))) return MCIERR_MISSING_PARAMETER;
    if ((r.flags & MCI_SET_TIME_FORMAT) && r.time_format != MCI_FORMAT_MILLISECONDS &&
        r.time_format != MCI_FORMAT_SAMPLES && r.time_format != MCI_FORMAT_BYTES)
      return MCIERR_BAD_TIME_FORMAT;
    WaveFormat f = format_;
    if (r.flags & wave_flags) {
      // The format of what is recorded is fixed once there is sound in the device.
      if (length() > 0 || recording_ || playback_) return MCIERR_NONAPPLICABLE_FUNCTION;
      if ((r.flags & MCI_WAVE_SET_FORMATTAG) && r.format_tag != WAVE_FORMAT_PCM) return MCIERR_OUTOFRANGE;
      if (r.flags & MCI_WAVE_SET_CHANNELS) f.channels = r.channels;
      if (r.flags & MCI_WAVE_SET_SAMPLESPERSEC) f.rate = static_cast<int>(std::min<DWORD>(r.samples_per_sec, 1u << 30));
      if (r.flags & MCI_WAVE_SET_BITSPERSAMPLE) f.bits = r.bits_per_sample;
      f.floating = false;  // only PCM can be asked for
      if (f.channels < 1 || f.channels > 8 || f.rate < 1000 || f.rate > 384000 ||
          (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32))
        return MCIERR_OUTOFRANGE;
      // The derived fields must agree with the others when they are given.
      if ((r.flags & MCI_WAVE_SET_BLOCKALIGN) && r.block_align != f.block_align()) return MCIERR_OUTOFRANGE;
      if ((r.flags & MCI_WAVE_SET_AVGBYTESPERSEC) && r.avg_bytes_per_sec != static_cast<DWORD>(f.bytes_per_second()))
        return MCIERR_OUTOFRANGE;
    }
    if (r.flags & MCI_SET_TIME_FORMAT) time_format_ = r.time_format;
    if (r.flags & wave_flags) end_cue();  // a cued stream was made for the old format
    format_ = f;
    return 0;
  }

  // "cue ... input|output": the stream is made ready, so that the play or recording that
  // follows starts at once. Only a stopped device can be cued.
  MCIERROR cue(const Request& r) {
    if ((r.flags & MCI_WAVE_INPUT) && (r.flags & MCI_WAVE_OUTPUT)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (playback_ || recording_ || cued_) return MCIERR_NONAPPLICABLE_FUNCTION;
    std::string why;
    if ((r.flags & MCI_WAVE_INPUT) && !audio::engine().start_capture(this, &why))
      return why.find("in use") != std::string::npos ? MCIERR_WAVE_INPUTSINUSE : MCIERR_WAVE_INPUTSUNSUITABLE;
    if (!(r.flags & MCI_WAVE_INPUT) && !audio::engine().start_output(&why)) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    cued_ = true;
    notices_->defer();
    return 0;
  }

  MCIERROR record(const Request& r) {
    if (r.flags & MCI_RECORD_OVERWRITE) return MCIERR_UNSUPPORTED_FUNCTION;
    if (recording_) {
      if (r.flags & MCI_TO) {
        const sf_count_t to = to_frames(r.to);
        if (to < position()) return MCIERR_OUTOFRANGE;
        recording_->set_limit(to - recording_->insert_at());
        recording_limited_ = true;
      }
      if (paused_) paused_ = false;
      notices_->defer();
      return 0;
    }
    const sf_count_t at = (r.flags & MCI_FROM) ? to_frames(r.from) : position();
    if (at > length()) return MCIERR_OUTOFRANGE;
    // "to": where the recording ends, counted in the content as it grows from `at`.
    const sf_count_t to = (r.flags & MCI_TO) ? to_frames(r.to) : -1;
    if ((r.flags & MCI_TO) && to <= at) return MCIERR_OUTOFRANGE;
    std::string why;
    if (!audio::engine().start_capture(this, &why))
      return why.find("in use") != std::string::npos ? MCIERR_WAVE_INPUTSINUSE : MCIERR_WAVE_INPUTSUNSUITABLE;
    auto rec = std::make_unique<WaveRecording>(format_, at);
    if (MCIERROR e = rec->begin(recording_folder())) {
      audio::engine().stop_capture(this);
      return e;
    }
    stop_playback(true);
    // Whatever the input delivered before this moment is not part of the recording.
    rec->discard_waiting_input();
    if (to >= 0) rec->set_limit(to - at);
    recording_limited_ = to >= 0;
    recording_ = std::move(rec);
    paused_ = false;
    notices_->defer();
    return 0;
  }

  // Is `path` one of this device's own working files (a recording in progress or one already
  // in the content)? Saving onto one would replace the sound the device still reads, and the
  // device deletes its working files when it closes, the saved file with them.
  bool is_working_file(const std::string& path) const {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    auto same = [&](const std::string& p) {
      struct stat st {};
      return ::stat(p.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
    };
    if (recording_ && same(recording_->path())) return true;
    for (const auto& f : content_.temporaries())
      if (same(f->path())) return true;
    return false;
  }

  MCIERROR save(const std::string& path) {
    if (MCIERROR e = check_file_name(path)) return e;
    if (is_working_file(path)) return MCIERR_SAVE_ONTO_RECORDING;
    if (recording_) drain_recording();
    // The recording in progress is saved as it stands, at its place in the content.
    std::shared_ptr<SoundFile> partial;
    sf_count_t partial_frames = 0;
    sf_count_t insert_at = 0;
    if (recording_ && recording_->frames() > 0) {
      MCIERROR e = 0;
      partial = recording_->snapshot(&partial_frames, &e);
      if (!partial) return MCIERR_FILE_NOT_SAVED;
      insert_at = recording_->insert_at();
    }
    WaveContent whole = content_;
    if (partial) whole.insert(insert_at, partial, partial_frames);
    auto reader = [&, at = sf_count_t{0}](auto* out, sf_count_t n) mutable {
      sf_count_t got;
      if constexpr (std::is_same_v<decltype(out), double*>) got = whole.read_double(at, out, n);
      else got = whole.read_int(at, out, n);
      at += got;
      if (recording_) drain_recording();  // keep the input flowing during a long save
      return got;
    };
    const MCIERROR error = format_.floating ? write_wav_atomically<double>(path, format_, whole.length(), reader)
                                           : write_wav_atomically<int>(path, format_, whole.length(), reader);
    // The device now has a name: "info ... file" answers it.
    if (!error) {
      std::error_code ignored;
      const auto full = std::filesystem::absolute(path, ignored);
      element_ = full.empty() ? path : full.lexically_normal().string();
    }
    return error;
  }

  // "delete from A to B": cuts the content (a recording being made is finished first).
  MCIERROR cut(const Request& r) {
    stop_playback(true);
    finish_recording();
    const sf_count_t from = (r.flags & MCI_FROM) ? to_frames(r.from) : position_;
    const sf_count_t to = (r.flags & MCI_TO) ? to_frames(r.to) : content_.length();
    if (from > content_.length() || to > content_.length() || to < from) return MCIERR_OUTOFRANGE;
    content_.erase(from, to - from);
    if (position_ > to) position_ -= to - from;
    else if (position_ > from) position_ = from;
    return 0;
  }

  MCIERROR capability(const Request& r, Reply& reply) {
    reply.kind = Reply::Kind::boolean;
    switch (r.item) {
      case MCI_WAVE_GETDEVCAPS_INPUTS:
      case MCI_WAVE_GETDEVCAPS_OUTPUTS:
        reply.kind = Reply::Kind::integer;
        reply.value = 1;  // the engine's one capture and one output stream
        return 0;
      case MCI_GETDEVCAPS_CAN_RECORD:
      case MCI_GETDEVCAPS_CAN_PLAY:
      case MCI_GETDEVCAPS_CAN_SAVE:
      case MCI_GETDEVCAPS_HAS_AUDIO:
      case MCI_GETDEVCAPS_USES_FILES:
      case MCI_GETDEVCAPS_COMPOUND_DEVICE: reply.value = TRUE; return 0;
      case MCI_GETDEVCAPS_CAN_EJECT:
      case MCI_GETDEVCAPS_HAS_VIDEO: reply.value = FALSE; return 0;
      case MCI_GETDEVCAPS_DEVICE_TYPE:
        reply.kind = Reply::Kind::device_type;
        reply.value = MCI_DEVTYPE_WAVEFORM_AUDIO;
        return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  Notices* notices_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a range or recording has ended
  WaveFormat format_;
  WaveContent content_;
  std::string element_;
  DWORD time_format_ = MCI_FORMAT_MILLISECONDS;
  sf_count_t position_ = 0;
  bool paused_ = false;
  bool cued_ = false;  // "cue": ready for a play or a recording, not yet started
  bool recording_limited_ = false;  // the recording in progress was given an end
  std::unique_ptr<WavePlayback> playback_;
  std::unique_ptr<WaveRecording> recording_;
};

}  // namespace

std::unique_ptr<Device> open_wave_device(const OpenRequest& request, MCIERROR* error) {
  auto device = std::make_unique<WaveDevice>(request.notices);
  // Opened with no file ("open waveaudio"): an empty device, as a new recording.
  if (!request.new_element && !request.element.empty()) {
    if (MCIERROR e = check_file_name(request.element)) {
      *error = e;
      return nullptr;
    }
    if (MCIERROR e = device->open_file(request.element, request.flags & MCI_WAVE_OPEN_RECOVERED)) {
      *error = e;
      return nullptr;
    }
  }
  device->start_service();
  return device;
}

void set_recording_folder(const std::string& path) {
  std::lock_guard lock(folder_mutex);
  folder_override = path;
}

std::string recording_folder() {
  std::string folder;
  {
    std::lock_guard lock(folder_mutex);
    folder = folder_override;
  }
  if (folder.empty()) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache && *cache == '/') folder = std::string(cache) + "/kelvox";
    else if (home && *home) folder = std::string(home) + "/.cache/kelvox";
    else folder = "/tmp/kelvox";
  }
  make_folders(folder);
  return folder;
}

}  // namespace mci
