// The CD audio device: the disc's table of contents, a transport (play ranges, pause, stop,
// seek), the tray, and positions packed in the device's time format.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <optional>

#include "platform/mci/cd_playback.h"
#include "platform/mci/cdaudio.h"

namespace mci {

namespace {

constexpr std::int64_t frames_of(std::int64_t sector) { return sector * cd_frames_per_sector; }

// MSF fields of a count of sectors.
DWORD pack_msf(std::int64_t sectors) {
  sectors = std::max<std::int64_t>(0, sectors);
  const std::int64_t minutes = std::min<std::int64_t>(sectors / (60 * cd_sectors_per_second), 255);
  return MCI_MAKE_MSF(static_cast<int>(minutes), static_cast<int>(sectors / cd_sectors_per_second % 60),
                      static_cast<int>(sectors % cd_sectors_per_second));
}

class CdAudioDevice final : public Device, public audio::Client {
 public:
  CdAudioDevice(Notices* notices, std::unique_ptr<Disc> disc) : notices_(notices), disc_(std::move(disc)) {}
  ~CdAudioDevice() override {
    audio::engine().remove_client(this);
    std::lock_guard lock(mutex_);
    drop_playback();
  }
  void start_service() { audio::engine().add_client(this); }

  DWORD time_format() const override { return time_format_; }
  DWORD device_type() const override { return MCI_DEVTYPE_CD_AUDIO; }

  MCIERROR execute(const Request& r, Reply& reply) override {
    std::lock_guard lock(mutex_);
    switch (r.message) {
      case MCI_PLAY: return play(r);
      case MCI_PAUSE: return pause();
      case MCI_RESUME: return MCIERR_UNSUPPORTED_FUNCTION;
      case MCI_STOP: return stop();
      case MCI_SEEK: return seek(r);
      case MCI_STATUS: return status(r, reply);
      case MCI_SET: return set(r);
      case MCI_GETDEVCAPS: return capability(r, reply);
      case MCI_INFO: return info(r, reply);
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  // "wait": back when the range has played to its end or was cut short. The thread sleeps
  // until the mode changes; under the tests' virtual clock the clock moves on meanwhile.
  void wait_for_range() override {
    std::unique_lock lock(mutex_);
    wait_while(lock, changed_, [this] { return mode_ == Mode::playing; });
  }

  void catch_up() override { service(); }

  void service() override {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !playback_) return;
    if (!threaded_) playback_->pump();
    if (playback_->failed() || audio::engine().output_lost()) {
      // The disc went away or could not be read, or the sound device went away and none took
      // its place: the range ends here, and says so.
      position_ = playback_->position();
      drop_playback();
      set_mode(Mode::stopped);
      notices_->failed();
    } else if (playback_->finished() && audio::engine().end_due(playback_->last_frame_at())) {
      // The range has ended when its last frame was heard, or where the output can follow it
      // with the next range at once, when it was mixed or a moment before it is heard. Told
      // before the voice leaves: the output must not run on between the two.
      position_ = range_to_;
      audio::engine().end_told(playback_->last_frame_at());
      drop_playback(true);
      set_mode(Mode::stopped);
      notices_->ended();
    }
  }

 private:
  enum class Mode { stopped, playing };

  // Every change of mode is told to a command waiting for its range.
  void set_mode(Mode mode) {
    mode_ = mode;
    paused_ = false;
    changed_.notify_all();
  }

  // ---- the disc ------------------------------------------------------------------------------
  // Is a readable disc there? Loads its table of contents the first time; a disc that went
  // away ends what was playing.
  bool have_disc(Disc::State* state_out = nullptr) {
    const Disc::State state = disc_->state();
    if (state_out) *state_out = state;
    const bool changed = disc_->changed();
    if (state != Disc::State::ready || changed) {
      if (mode_ != Mode::stopped) {
        drop_playback();
        set_mode(Mode::stopped);
        notices_->failed();
      }
      toc_.reset();
    }
    if (state != Disc::State::ready) return false;
    if (!toc_) {
      CdToc toc;
      if (!disc_->read_toc(&toc) || toc.tracks.empty()) return false;
      toc_ = std::move(toc);
      position_ = frames_of(toc_->tracks.front().start);
      set_mode(Mode::stopped);
    }
    return true;
  }

  std::int64_t current() const { return playback_ ? playback_->position() : position_; }

  // ---- time formats --------------------------------------------------------------------------
  DWORD pack_position(std::int64_t frames) const {
    const std::int64_t sector = frames / cd_frames_per_sector;
    switch (time_format_) {
      case MCI_FORMAT_TMSF: {
        const CdTrack* t = toc_->track_at(static_cast<std::int32_t>(sector));
        const DWORD msf = pack_msf(sector - t->start);
        return MCI_MAKE_TMSF(t->number, MCI_MSF_MINUTE(msf), MCI_MSF_SECOND(msf), MCI_MSF_FRAME(msf));
      }
      case MCI_FORMAT_MSF: return pack_msf(sector + cd_msf_offset);
      // Milliseconds count from the same origin as MSF: the first track starts at 2000 or later.
      default: return static_cast<DWORD>((frames + frames_of(cd_msf_offset)) * 1000 / cd_rate);
    }
  }
  DWORD pack_length(std::int64_t sectors) const {
    if (time_format_ == MCI_FORMAT_MILLISECONDS) return static_cast<DWORD>(sectors * 1000 / cd_sectors_per_second);
    return pack_msf(sectors);  // a length in TMSF is written as MSF
  }
  MCIERROR unpack(DWORD value, std::int64_t* frames) const {
    std::int64_t sector = 0;
    switch (time_format_) {
      case MCI_FORMAT_TMSF: {
        const CdTrack* t = toc_->track(MCI_TMSF_TRACK(value));
        if (!t || MCI_TMSF_SECOND(value) > 59 || MCI_TMSF_FRAME(value) >= cd_sectors_per_second) return MCIERR_OUTOFRANGE;
        sector = t->start + (MCI_TMSF_MINUTE(value) * 60 + MCI_TMSF_SECOND(value)) * cd_sectors_per_second +
                 MCI_TMSF_FRAME(value);
        break;
      }
      case MCI_FORMAT_MSF:
        if (MCI_MSF_SECOND(value) > 59 || MCI_MSF_FRAME(value) >= cd_sectors_per_second) return MCIERR_OUTOFRANGE;
        sector = (MCI_MSF_MINUTE(value) * 60 + MCI_MSF_SECOND(value)) * cd_sectors_per_second + MCI_MSF_FRAME(value) -
                 cd_msf_offset;
        break;
      default: {
        const std::int64_t f = std::int64_t{value} * cd_rate / 1000 - frames_of(cd_msf_offset);
        if (f < frames_of(toc_->tracks.front().start) || f > frames_of(toc_->leadout)) return MCIERR_OUTOFRANGE;
        *frames = f;
        return 0;
      }
    }
    if (sector < toc_->tracks.front().start || sector > toc_->leadout) return MCIERR_OUTOFRANGE;
    *frames = frames_of(sector);
    return 0;
  }

  // ---- transport -----------------------------------------------------------------------------
  // `ended`: the range played to its end; its last frames may still be on their way.
  void drop_playback(bool ended = false) {
    if (!playback_) return;
    audio::engine().remove_voice(playback_.get(), ended);
    playback_.reset();  // stops and joins the reader
  }

  // Ends what plays or waits paused, where it stands; its notice says it was cut short.
  void cut() {
    paused_ = false;
    if (mode_ == Mode::stopped) return;
    position_ = current();
    drop_playback();
    set_mode(Mode::stopped);
    notices_->aborted();
  }

  MCIERROR start(std::int64_t from, std::int64_t to) {
    if (to < from) return MCIERR_OUTOFRANGE;
    // Only audio is played: a range starting in a data track is refused, one running into a
    // data track ends where it starts.
    const CdTrack* first = toc_->track_at(static_cast<std::int32_t>(from / cd_frames_per_sector));
    if (!first->audio) return MCIERR_HARDWARE;
    for (const CdTrack& t : toc_->tracks)
      if (t.start > first->start && !t.audio) to = std::min(to, frames_of(t.start));
    std::string why;
    if (!audio::engine().start_output(&why)) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
    cut();
    notices_->defer();
    range_to_ = to;
    position_ = from;
    if (from == to) {
      notices_->ended();  // an empty range has played to its end at once
      return 0;
    }
    threaded_ = !audio::engine().virtual_time();
    playback_ = std::make_unique<CdPlayback>(*disc_, from, to, audio::engine().output_format());
    playback_->set_muted(muted_);
    // What a sound server takes at once is read before the range starts: a range that answers
    // the end of the one before follows it in the output's queue, and a first play from silence
    // fills the whole queue at once (read as it plays, it would fall behind on a busy machine
    // and leave a hole). A first play does not wait for a drive to spin up.
    if (!threaded_) playback_->pump();
    else if (audio::engine().answer_pending() || !disc_->spins())
      playback_->prime(audio::engine().output_format().rate / 2);
    playback_->start(threaded_);
    audio::engine().add_voice(playback_.get());
    set_mode(Mode::playing);
    return 0;
  }

  MCIERROR play(const Request& r) {
    if (!have_disc()) return MCIERR_DEVICE_NOT_READY;
    std::int64_t from = current();
    std::int64_t to = frames_of(toc_->leadout);
    if (r.flags & MCI_FROM)
      if (MCIERROR e = unpack(r.from, &from)) return e;
    if (r.flags & MCI_TO)
      if (MCIERROR e = unpack(r.to, &to)) return e;
    return start(from, to);
  }

  // A pause stops the drive where it is (there is no resume; a play without "from" goes on from
  // the place), and the range's notice says it was cut short. Until the next command moves the
  // drive the mode reads paused, which the CD display takes to keep the track's description up.
  MCIERROR pause() {
    const bool was_playing = mode_ == Mode::playing;
    cut();
    paused_ = was_playing;
    return 0;
  }

  MCIERROR stop() {
    cut();
    return 0;
  }

  MCIERROR seek(const Request& r) {
    const int targets = ((r.flags & MCI_SEEK_TO_START) != 0) + ((r.flags & MCI_SEEK_TO_END) != 0) + ((r.flags & MCI_TO) != 0);
    if (targets > 1) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (!have_disc()) return MCIERR_DEVICE_NOT_READY;
    std::int64_t target = frames_of(toc_->tracks.front().start);
    if (r.flags & MCI_SEEK_TO_END) target = frames_of(toc_->leadout);
    if (r.flags & MCI_TO)
      if (MCIERROR e = unpack(r.to, &target)) return e;
    cut();
    position_ = target;
    return 0;
  }

  // ---- queries and settings --------------------------------------------------------------------
  MCIERROR status(const Request& r, Reply& reply) {
    reply.kind = Reply::Kind::integer;
    switch (r.item) {
      case MCI_STATUS_MODE: {
        reply.kind = Reply::Kind::mode;
        Disc::State state;
        const bool present = have_disc(&state);
        if (state == Disc::State::tray_open) reply.value = MCI_MODE_OPEN;
        else if (!present) reply.value = MCI_MODE_NOT_READY;
        else reply.value = mode_ == Mode::playing ? MCI_MODE_PLAY : paused_ ? MCI_MODE_PAUSE : MCI_MODE_STOP;
        return 0;
      }
      case MCI_STATUS_MEDIA_PRESENT:
      case MCI_STATUS_READY:
        reply.kind = Reply::Kind::boolean;
        reply.value = have_disc() ? TRUE : FALSE;
        return 0;
      case MCI_STATUS_TIME_FORMAT:
        reply.kind = Reply::Kind::time_format;
        reply.value = time_format_;
        return 0;
      default: break;
    }
    if ((r.flags & MCI_TRACK) && (r.flags & MCI_STATUS_START)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (!have_disc()) return MCIERR_DEVICE_NOT_READY;
    const CdTrack* track = nullptr;
    if (r.flags & MCI_TRACK) {
      track = toc_->track(static_cast<int>(r.track));
      if (!track) return MCIERR_OUTOFRANGE;
    }
    switch (r.item) {
      case MCI_STATUS_NUMBER_OF_TRACKS: reply.value = static_cast<DWORD>(toc_->tracks.size()); return 0;
      case MCI_STATUS_CURRENT_TRACK:
        reply.value = static_cast<DWORD>(toc_->track_at(static_cast<std::int32_t>(current() / cd_frames_per_sector))->number);
        return 0;
      case MCI_STATUS_LENGTH:
        reply.kind = Reply::Kind::length;
        reply.value = pack_length(track ? track->sectors : toc_->leadout - toc_->tracks.front().start);
        return 0;
      case MCI_STATUS_POSITION:
        reply.kind = Reply::Kind::time;
        if (track) reply.value = pack_position(frames_of(track->start));
        else if (r.flags & MCI_STATUS_START) reply.value = pack_position(frames_of(toc_->tracks.front().start));
        else reply.value = pack_position(current());
        return 0;
      case MCI_CDA_STATUS_TYPE_TRACK:
        if (!track) return MCIERR_MISSING_PARAMETER;
        reply.kind = Reply::Kind::text;
        reply.value = track->audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
        reply.text = track->audio ? "audio" : "other";
        return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  MCIERROR set(const Request& r) {
    if ((r.flags & MCI_SET_DOOR_OPEN) && (r.flags & MCI_SET_DOOR_CLOSED)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if ((r.flags & (MCI_SET_ON | MCI_SET_OFF)) && !(r.flags & (MCI_SET_AUDIO | MCI_SET_VIDEO)))
      return MCIERR_UNRECOGNIZED_KEYWORD;
    // "video on|off": a disc has no picture to show or hide; nothing to do.
    if ((r.flags & MCI_SET_VIDEO) && !(r.flags & (MCI_SET_ON | MCI_SET_OFF))) return MCIERR_MISSING_PARAMETER;
    if (r.flags & MCI_SET_AUDIO) {
      // "audio all|left|right on|off": the channels are silenced or heard again.
      if (!(r.flags & (MCI_SET_ON | MCI_SET_OFF))) return MCIERR_MISSING_PARAMETER;
      const unsigned channels = r.item == MCI_SET_AUDIO_LEFT ? 1u : r.item == MCI_SET_AUDIO_RIGHT ? 2u : 3u;
      muted_ = (r.flags & MCI_SET_OFF) ? (muted_ | channels) : (muted_ & ~channels);
      if (playback_) playback_->set_muted(muted_);
    }
    if (r.flags & MCI_SET_TIME_FORMAT) {
      if (r.time_format != MCI_FORMAT_TMSF && r.time_format != MCI_FORMAT_MSF && r.time_format != MCI_FORMAT_MILLISECONDS)
        return MCIERR_BAD_TIME_FORMAT;
      time_format_ = r.time_format;
    }
    if (r.flags & MCI_SET_DOOR_OPEN) {
      cut();
      toc_.reset();
      if (!disc_->open_tray()) return MCIERR_HARDWARE;
    }
    if (r.flags & MCI_SET_DOOR_CLOSED) {
      toc_.reset();
      if (!disc_->close_tray()) return MCIERR_HARDWARE;
    }
    return 0;
  }

  // "info cdaudio product", the disc's identity and catalogue number, and its CD-Text.
  MCIERROR info(const Request& r, Reply& reply) {
    reply.kind = Reply::Kind::text;
    if (r.flags & (MCI_INFO_MEDIA_IDENTITY | MCI_INFO_MEDIA_UPC)) {
      if (!have_disc()) return MCIERR_DEVICE_NOT_READY;
      if (r.flags & MCI_INFO_MEDIA_UPC) {
        if (toc_->catalog.empty()) return MCIERR_NO_IDENTITY;
        reply.text = toc_->catalog;
        return 0;
      }
      // The disc's identity: a digest of its table of contents (32-bit FNV-1a), the same for
      // every copy of a disc and, but for a rare collision, different between discs.
      std::uint32_t h = 2166136261u;
      auto mix = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
          h ^= (v >> (8 * i)) & 0xFF;
          h *= 16777619u;
        }
      };
      mix(static_cast<std::uint32_t>(toc_->tracks.size()));
      for (const CdTrack& t : toc_->tracks) mix(static_cast<std::uint32_t>(t.start));
      mix(static_cast<std::uint32_t>(toc_->leadout));
      char text[16];
      std::snprintf(text, sizeof text, "%08X", h);
      reply.text = text;
      return 0;
    }
    // The disc's CD-Text: "info cdaudio title" for the album, "info cdaudio title track 3" for a
    // track; empty when the disc carries none.
    if (r.flags & MCI_CDA_INFO_TITLE) {
      if (!have_disc()) return MCIERR_DEVICE_NOT_READY;
      if (!(r.flags & MCI_TRACK)) {
        reply.text = toc_->title;
        return 0;
      }
      if (!toc_->track(static_cast<int>(r.track))) return MCIERR_OUTOFRANGE;
      reply.text = toc_->track_title(static_cast<int>(r.track));
      return 0;
    }
    reply.text = "CD audio";
    return 0;
  }

  MCIERROR capability(const Request& r, Reply& reply) {
    reply.kind = Reply::Kind::boolean;
    switch (r.item) {
      case MCI_GETDEVCAPS_CAN_EJECT: reply.value = disc_->can_eject() ? TRUE : FALSE; return 0;
      case MCI_GETDEVCAPS_CAN_PLAY:
      case MCI_GETDEVCAPS_HAS_AUDIO: reply.value = TRUE; return 0;
      case MCI_GETDEVCAPS_CAN_RECORD:
      case MCI_GETDEVCAPS_CAN_SAVE:
      case MCI_GETDEVCAPS_HAS_VIDEO:
      case MCI_GETDEVCAPS_USES_FILES:
      case MCI_GETDEVCAPS_COMPOUND_DEVICE: reply.value = FALSE; return 0;
      case MCI_GETDEVCAPS_DEVICE_TYPE:
        reply.kind = Reply::Kind::device_type;
        reply.value = MCI_DEVTYPE_CD_AUDIO;
        return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  Notices* notices_;
  std::mutex mutex_;
  std::unique_ptr<Disc> disc_;
  std::optional<CdToc> toc_;
  DWORD time_format_ = MCI_FORMAT_MSF;
  Mode mode_ = Mode::stopped;
  bool paused_ = false;  // stopped by a pause, and not moved since
  std::condition_variable changed_;  // mode_ changed
  std::int64_t position_ = 0;  // CD frames, while not playing
  std::int64_t range_to_ = 0;  // where the range in progress ends
  std::unique_ptr<CdPlayback> playback_;
  bool threaded_ = false;
  unsigned muted_ = 0;  // channels silenced by "set ... audio ... off"
};

}  // namespace

std::unique_ptr<Device> open_cd_device(const OpenRequest& request, MCIERROR* error) {
  if (request.new_element) {
    *error = MCIERR_UNSUPPORTED_FUNCTION;
    return nullptr;
  }
  MCIERROR e = 0;
  std::unique_ptr<Disc> disc = request.element.empty() ? open_disc(&e) : open_disc_at(request.element, &e);
  if (!disc) {
    *error = e ? e : MCIERR_DEVICE_NOT_INSTALLED;
    return nullptr;
  }
  auto device = std::make_unique<CdAudioDevice>(request.notices, std::move(disc));
  device->start_service();
  return device;
}

}  // namespace mci
