// The ALSA card's mixer as mixer device 0 ("Mixer" = "alsa" in section "Devices"; the card is
// "MixerCard", default "default"). The card's simple elements stand for the six lines where it
// has them; a line it lacks is not offered, so the console finds no control for it. Levels are
// scaled between the element's range and 0..65535. A thread follows the card's events and turns
// every change, whoever made it, into a change notice.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/mixer/mixer_device.h"

namespace platform::mixer {
namespace {

// The element names that can stand for each line, in the order they are tried.
const std::vector<const char*> element_names[line_slots] = {
    {"Master", "Speaker"}, {"Synth", "MIDI", "FM"}, {"PCM", "Wave"},
    {"CD"},                {"Line"},                {"Mic", "Front Mic", "Internal Mic"},
};
// The first active element with one of these names is taken, and it is used only if it has a
// playback switch; once an earlier name is found, a later name is not tried.
const std::vector<const char*> loudness_names = {"Loudness", "3D Control"};

using Values = std::array<DWORD, 2>;

// What backs one line: the simple element (null when the line is not offered), which side of it is
// used, and the raw volume range read from that side. The range stays 0..0 when that side has no
// volume.
struct Element {
  snd_mixer_elem_t* elem = nullptr;
  bool capture = false;  // a microphone without playback controls is set on its capture side
  long minimum = 0;
  long maximum = 0;
};

// Names are tried in list order, each one against every active element, so an earlier name wins
// even if a later one comes first on the card. The result is null when none matches.
snd_mixer_elem_t* find_element(snd_mixer_t* mixer, const std::vector<const char*>& names) {
  for (const char* name : names)
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e))
      if (snd_mixer_selem_is_active(e) && std::strcmp(snd_mixer_selem_get_name(e), name) == 0)
        return e;
  return nullptr;
}

class AlsaMixer : public Device {
 public:
  // Takes an open, loaded mixer.
  explicit AlsaMixer(snd_mixer_t* mixer, const std::string& card) : mixer_(mixer) {
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_t* ctl = nullptr;
    // The card's name from its control interface replaces the fallback "ALSA <card>" only when the
    // control device opens and answers; otherwise the fallback stays.
    name_ = "ALSA " + card;
    if (snd_ctl_open(&ctl, card.c_str(), 0) == 0) {
      snd_ctl_card_info_alloca(&info);
      if (snd_ctl_card_info(ctl, info) == 0) name_ = snd_ctl_card_info_get_name(info);
      snd_ctl_close(ctl);
    }
    LineShape shape[line_slots];
    for (int i = 0; i < line_slots; ++i) {
      snd_mixer_elem_t* e = find_element(mixer_, element_names[i]);
      if (!e) continue;
      Element& el = elements_[i];
      el.elem = e;
      const bool playback = snd_mixer_selem_has_playback_volume(e) ||
                            snd_mixer_selem_has_playback_switch(e);
      // Only the microphone falls back to its capture side, and only when the element has neither
      // a playback volume nor a playback switch; every other line uses playback.
      el.capture = !playback && i == microphone;
      LineShape& s = shape[i];
      if (el.capture) {
        s.volume = snd_mixer_selem_has_capture_volume(e);
        s.mute = snd_mixer_selem_has_capture_switch(e);
        s.channels = snd_mixer_selem_is_capture_mono(e) ? 1 : 2;
        if (s.volume) snd_mixer_selem_get_capture_volume_range(e, &el.minimum, &el.maximum);
      } else {
        s.volume = snd_mixer_selem_has_playback_volume(e);
        s.mute = snd_mixer_selem_has_playback_switch(e);
        s.channels = snd_mixer_selem_is_playback_mono(e) ? 1 : 2;
        if (s.volume) snd_mixer_selem_get_playback_volume_range(e, &el.minimum, &el.maximum);
      }
      // A line needs a volume or a mute to be offered. Without either, its element is dropped, so
      // no control ever points at it.
      s.present = s.volume || s.mute;
      if (!s.present) el.elem = nullptr;
    }
    // The loudness switch is looked for only when the speaker line exists, because it becomes a
    // control of that line.
    if (shape[speakers].present) {
      snd_mixer_elem_t* e = find_element(mixer_, loudness_names);
      if (e && snd_mixer_selem_has_playback_switch(e)) {
        loudness_ = e;
        shape[speakers].loudness = true;
      }
    }
    lines_ = make_lines(shape);
    for (const Line& l : lines_)
      for (const Control& c : l.controls) {
        // No watcher thread runs yet, so the cache is primed without the lock. It is the baseline
        // that later reads are compared with.
        cache_[c.id] = read_locked(c);
        snd_mixer_elem_t* e = element_of(c);
        // The callback is set on every element a control uses, the loudness element included. The
        // private pointer lets the static callback find this object.
        snd_mixer_elem_set_callback(e, &AlsaMixer::on_element_event);
        snd_mixer_elem_set_callback_private(e, this);
      }
    // Started last, because the thread reads lines_ and cache_ and relies on the callbacks set
    // above.
    start_watch();
  }

  ~AlsaMixer() override {
    // The thread is woken through the eventfd and joined before the mixer is closed, because the
    // thread polls the mixer's descriptors and runs its callbacks.
    if (watcher_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(stop_fd_, &one, sizeof one);
      watcher_.join();
    }
    if (stop_fd_ >= 0) ::close(stop_fd_);
    snd_mixer_close(mixer_);
  }

  const char* name() const override { return name_.c_str(); }
  const std::vector<Line>& lines() const override { return lines_; }

  void read(const Control& c, DWORD values[2]) override {
    std::lock_guard lock(mutex_);
    const Values v = read_locked(c);
    values[0] = v[0];
    values[1] = v[1];
  }

  // The value is read back after writing because the card may store a rounded or clamped level,
  // and that read decides the notice. Updating the cache here means the card's own event for this
  // write, seen later by the watcher, finds no difference, so no second notice is posted.
  void write(const Control& c, const DWORD values[2]) override {
    bool changed = false;
    {
      std::lock_guard lock(mutex_);
      write_locked(c, values);
      const Values now = read_locked(c);
      changed = cache_[c.id] != now;
      cache_[c.id] = now;
    }
    // Posted after the lock is released, so the registry's lock is never taken while mutex_ is
    // held.
    if (changed) post_control_change(this, c.id);
  }

 private:
  snd_mixer_elem_t* element_of(const Control& c) const {
    return c.kind == ControlKind::loudness ? loudness_ : elements_[c.line].elem;
  }

  // Maps the raw range linearly onto 0..65535, rounding to nearest. With a range of 0..31, raw 16
  // gives (16*65535 + 15) / 31 = 33825. An empty or reversed range gives 0.
  static DWORD to_level(const Element& el, long raw) {
    if (el.maximum <= el.minimum) return 0;
    const long long span = el.maximum - el.minimum;
    const long long level = ((raw - el.minimum) * 65535LL + span / 2) / span;
    return static_cast<DWORD>(std::clamp<long long>(level, 0, volume_maximum));
  }
  // The inverse mapping, also rounded. Level 33825 on a range of 0..31 gives (33825*31 + 32767) /
  // 65535 = 16, so a level read back returns to the same raw step.
  static long to_raw(const Element& el, DWORD level) {
    const long long span = el.maximum - el.minimum;
    return static_cast<long>(el.minimum + (level * span + 32767) / 65535);
  }

  Values read_locked(const Control& c) {
    snd_mixer_elem_t* e = element_of(c);
    const Element& el = elements_[c.line];
    const snd_mixer_selem_channel_id_t sides[2] = {SND_MIXER_SCHN_FRONT_LEFT,
                                                   SND_MIXER_SCHN_FRONT_RIGHT};
    // A mono line reads the MONO channel into both slots, so both values come out equal.
    const bool mono = find_line(lines_, line_id(c.line))->channels == 1;
    Values v{0, 0};
    for (int s = 0; s < 2; ++s) {
      const auto side = mono ? SND_MIXER_SCHN_MONO : sides[s];
      long raw = 0;
      int on = 0;
      switch (c.kind) {
        case ControlKind::volume:
          if (el.capture) snd_mixer_selem_get_capture_volume(e, side, &raw);
          else snd_mixer_selem_get_playback_volume(e, side, &raw);
          v[s] = to_level(el, raw);
          break;
        case ControlKind::mute:  // the card's switch is on when the line sounds
          if (el.capture) snd_mixer_selem_get_capture_switch(e, side, &on);
          else snd_mixer_selem_get_playback_switch(e, side, &on);
          // Inverted into the API's mute value, so a sounding line reports 0 and a silenced one
          // reports 1.
          v[s] = on ? 0 : 1;
          break;
        case ControlKind::loudness:
          // The loudness switch is read once as MONO and stored in both slots.
          snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_MONO, &on);
          v[s] = on ? 1 : 0;
          break;
      }
    }
    return v;
  }

  void write_locked(const Control& c, const DWORD values[2]) {
    snd_mixer_elem_t* e = element_of(c);
    const Element& el = elements_[c.line];
    const bool mono = find_line(lines_, line_id(c.line))->channels == 1;
    switch (c.kind) {
      case ControlKind::volume:
        // A mono line sets every channel from values[0]; values[1] is ignored.
        if (mono) {
          if (el.capture) snd_mixer_selem_set_capture_volume_all(e, to_raw(el, values[0]));
          else snd_mixer_selem_set_playback_volume_all(e, to_raw(el, values[0]));
          break;
        }
        if (el.capture) {
          snd_mixer_selem_set_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, to_raw(el, values[0]));
          snd_mixer_selem_set_capture_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, to_raw(el, values[1]));
        } else {
          snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, to_raw(el, values[0]));
          snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, to_raw(el, values[1]));
        }
        break;
      case ControlKind::mute:
        // Any nonzero mute value turns the switch off on every channel, which silences the line.
        if (el.capture) snd_mixer_selem_set_capture_switch_all(e, values[0] ? 0 : 1);
        else snd_mixer_selem_set_playback_switch_all(e, values[0] ? 0 : 1);
        break;
      case ControlKind::loudness:
        snd_mixer_selem_set_playback_switch_all(e, values[0] ? 1 : 0);
        break;
    }
  }

  // Runs inside snd_mixer_handle_events, with mutex_ held.
  static int on_element_event(snd_mixer_elem_t* e, unsigned int mask) {
    auto* self = static_cast<AlsaMixer*>(snd_mixer_elem_get_callback_private(e));
    // Events without the value bit are ignored, and so is an element with no owner pointer.
    if (!self || !(mask & SND_CTL_EVENT_MASK_VALUE) || mask == SND_CTL_EVENT_MASK_REMOVE) return 0;
    for (const Line& l : self->lines_)
      for (const Control& c : l.controls) {
        // One element can back several controls, such as a line's volume and its mute, so every
        // control on it is re-read and compared with the cache.
        if (self->element_of(c) != e) continue;
        const Values now = self->read_locked(c);
        if (self->cache_[c.id] == now) continue;
        self->cache_[c.id] = now;
        // Ids are queued rather than posted, because this runs under mutex_; watch posts them
        // after releasing it.
        self->pending_.push_back(c.id);
      }
    return 0;
  }

  void start_watch() {
    stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without an eventfd no thread starts. The device still works, but changes made outside this
    // process are never reported.
    if (stop_fd_ < 0) return;
    watcher_ = std::thread([this] { watch(); });
  }

  void watch() {
    std::vector<pollfd> fds;
    {
      std::lock_guard lock(mutex_);
      const int count = snd_mixer_poll_descriptors_count(mixer_);
      // A mixer with no descriptors cannot be watched, so the thread ends at once; the destructor
      // still joins it.
      if (count <= 0) return;
      // One extra slot after ALSA's descriptors holds the stop eventfd.
      fds.resize(static_cast<std::size_t>(count) + 1);
      snd_mixer_poll_descriptors(mixer_, fds.data(), static_cast<unsigned>(count));
    }
    const unsigned count = static_cast<unsigned>(fds.size() - 1);
    fds[count] = {stop_fd_, POLLIN, 0};
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Activity on the stop eventfd ends the loop before the mixer is touched again.
      if (fds[count].revents) return;
      std::vector<DWORD> changed;
      {
        std::lock_guard lock(mutex_);
        unsigned short revents = 0;
        // ALSA folds the poll results of its own descriptors into one event mask.
        snd_mixer_poll_descriptors_revents(mixer_, fds.data(), count, &revents);
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the card went away
        // This runs on_element_event for each changed element, which fills pending_.
        if (revents & POLLIN) snd_mixer_handle_events(mixer_);
        // The queue is taken under the lock and posted outside it, which keeps the registry's lock
        // out of mutex_'s scope.
        changed.swap(pending_);
      }
      for (DWORD id : changed) post_control_change(this, id);
    }
  }

  std::mutex mutex_;  // the ALSA mixer is not thread-safe: every use holds this
  snd_mixer_t* mixer_;
  std::string name_;
  // Indexed by LineIndex; a slot whose elem is null is a line the card does not offer.
  std::array<Element, line_slots> elements_{};
  snd_mixer_elem_t* loudness_ = nullptr;
  std::vector<Line> lines_;
  std::map<DWORD, Values> cache_;  // the values last reported, to tell changes
  // Control ids that the element callback found changed, waiting for the watcher to post them.
  std::vector<DWORD> pending_;
  std::thread watcher_;
  int stop_fd_ = -1;
};

}  // namespace

// Opens the card's mixer, attaches the card, registers the simple-element layer and loads the
// elements. Any failing step closes the handle and returns null, which device_zero's callers
// report as MMSYSERR_NODRIVER.
std::shared_ptr<Device> open_alsa_device(const std::string& card) {
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  if (snd_mixer_attach(mixer, card.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  return std::make_shared<AlsaMixer>(mixer, card);
}

}  // namespace platform::mixer
