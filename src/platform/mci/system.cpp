// The commands MCI answers itself: sysinfo (the device types there are, and the open devices)
// and sound (a short chime); and the waiting of a command sent with "wait".
#include "platform/mci/system.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/audio/engine.h"
#include "platform/layer.h"

namespace mci {

// Returns only once `busy` reports false; it checks again after each wait of 5 ms of real time or
// 10 ms of backend time, so it keeps no lock of its own and can be used from any thread.
void wait_while(const std::function<bool()>& busy) {
  while (busy()) {
    // Under the tests' virtual clock, time passes while the caller waits, as it would.
    if (audio::engine().virtual_time()) platform::backend().wait_until(platform::backend().now_ms() + 10);
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The caller must hold `lock` on entry, as wait_for requires, and `busy` is always checked with it
// held. Under virtual time, the lock is released around the backend wait so that whoever changes
// the state `busy` reads can take it meanwhile.
void wait_while(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                const std::function<bool()>& busy) {
  while (busy()) {
    if (audio::engine().virtual_time()) {
      lock.unlock();
      platform::backend().wait_until(platform::backend().now_ms() + 10);
      lock.lock();
    } else {
      // Told at every change; the timeout only bounds a change that came without a word.
      changed.wait_for(lock, std::chrono::milliseconds(250));
    }
  }
}

// ---- sysinfo -------------------------------------------------------------------------------

MCIERROR sysinfo(const Words& words, std::string* reply) {
  // `flags` collects one bit per keyword seen, and `index` holds the number after "name".
  DWORD flags = 0;
  DWORD index = 0;
  for (std::size_t i = 0; i < words.args.size(); ++i) {
    const Word& w = words.args[i];
    DWORD flag = 0;
    // A quoted word is never taken as a keyword.
    if (w.quoted) return MCIERR_EXTRA_CHARACTERS;
    if (equal_ignoring_case(w.text, "quantity")) flag = MCI_SYSINFO_QUANTITY;
    else if (equal_ignoring_case(w.text, "open")) flag = MCI_SYSINFO_OPEN;
    else if (equal_ignoring_case(w.text, "installname")) flag = MCI_SYSINFO_INSTALLNAME;
    else if (equal_ignoring_case(w.text, "notify")) flag = MCI_NOTIFY;
    else if (equal_ignoring_case(w.text, "wait")) flag = MCI_WAIT;
    else if (equal_ignoring_case(w.text, "name")) {
      flag = MCI_SYSINFO_NAME;
      // "name" takes the next word as its number and steps past it, so "name 3" counts as one
      // option.
      if (i + 1 >= words.args.size()) return MCIERR_MISSING_PARAMETER;
      const std::string& n = words.args[++i].text;
      // Only 1 to 9 unquoted digits pass, so the value is at most 999999999 and stoul neither
      // throws nor overflows a DWORD; "007" gives 7.
      if (words.args[i].quoted || n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos)
        return MCIERR_BAD_INTEGER;
      index = static_cast<DWORD>(std::stoul(n));
    } else {
      return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    // A keyword given twice, as in "open open", is refused.
    if (flags & flag) return MCIERR_DUPLICATE_FLAGS;
    flags |= flag;
  }
  const DWORD requests = flags & (MCI_SYSINFO_QUANTITY | MCI_SYSINFO_NAME | MCI_SYSINFO_INSTALLNAME);
  if (requests == 0) return MCIERR_MISSING_PARAMETER;
  // x & (x - 1) clears the lowest set bit, so it is nonzero when two or more requests were given:
  // quantity|name fails, while quantity alone gives 0 and passes.
  if (requests & (requests - 1)) return MCIERR_FLAGS_NOT_COMPATIBLE;
  if ((flags & MCI_SYSINFO_INSTALLNAME) && (flags & MCI_SYSINFO_OPEN)) return MCIERR_FLAGS_NOT_COMPATIBLE;

  // "all" is recognised only when unquoted.
  const bool all = !words.device.quoted && equal_ignoring_case(words.device.text, "all");
  const std::vector<OpenDevice> open = open_devices();
  if (flags & MCI_SYSINFO_INSTALLNAME) {
    if (all) return MCIERR_CANNOT_USE_ALL;
    // The type of an open device.
    for (const OpenDevice& d : open)
      if (equal_ignoring_case(d.name, words.device.text)) {
        *reply = d.type;
        return 0;
      }
    return MCIERR_INVALID_DEVICE_NAME;
  }

  std::vector<std::string> names;
  // With "open" the list is the open devices of the type, or of any type for "all"; without it,
  // the list is the matching installed types.
  if (flags & MCI_SYSINFO_OPEN) {
    for (const OpenDevice& d : open)
      if (all || equal_ignoring_case(d.type, words.device.text)) names.push_back(d.name);
  }
  // A type that is installed but has none open still counts as known, so "quantity open" answers 0
  // for it rather than an error.
  bool known_type = all;
  for (const std::string& t : installed_types()) {
    if (!all && !equal_ignoring_case(t, words.device.text)) continue;
    known_type = true;
    if (!(flags & MCI_SYSINFO_OPEN)) names.push_back(t);
  }
  // The other device types MCI knows have no driver here: none of them, open or not. Any
  // other word (an alias too) is not a device type.
  static const char* const other_types[] = {"animation", "dat", "digitalvideo", "other", "overlay",
                                            "scanner", "vcr", "videodisc"};
  for (const char* t : other_types)
    if (!words.device.quoted && equal_ignoring_case(t, words.device.text)) known_type = true;
  if (!known_type) return MCIERR_DEVICE_TYPE_REQUIRED;
  if (flags & MCI_SYSINFO_QUANTITY) {
    *reply = std::to_string(names.size());
    return 0;
  }
  // `index` is 1-based: "name 0", or a number past the list, is out of range. With two names,
  // "name 3" fails.
  if (index < 1 || index > names.size()) return MCIERR_OUTOFRANGE;
  *reply = names[index - 1];
  return 0;
}

// ---- sound ---------------------------------------------------------------------------------

namespace {

// At 44100 Hz this is 13230 frames.
constexpr double chime_seconds = 0.3;

// Two decaying partials, computed as they are mixed.
class Chime final : public audio::Voice {
 public:
  Chime() : audio::Voice(audio::Group::wave) {}
  // Must run before add_voice: it takes the output's rate and channel count and rewinds the chime
  // to its first frame.
  void prepare(audio::Format f) {
    rate_ = f.rate;
    channels_ = f.channels;
    position_.store(0);
  }
  // `position_` is atomic because done() is polled by a waiting thread while render_add advances
  // it.
  bool done() const { return position_.load() >= static_cast<std::uint64_t>(chime_seconds * rate_); }

  void render_add(float* mix, std::size_t frames) noexcept override {
    // Once `at` reaches `end`, nothing more is added, so the mix passes through unchanged.
    const std::uint64_t end = static_cast<std::uint64_t>(chime_seconds * rate_);
    std::uint64_t at = position_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < frames && at < end; ++i, ++at) {
      const double t = static_cast<double>(at) / rate_;
      // The envelope 0.2·e^(−12t) falls to about 2.7% of its start by t = 0.3 s; the two partials
      // at 880 and 1320 Hz sum to at most 1.5, so a sample's magnitude stays at or below 0.3.
      const double v = 0.2 * std::exp(-t * 12.0) *
                       (std::sin(2 * M_PI * 880.0 * t) + 0.5 * std::sin(2 * M_PI * 1320.0 * t));
      // The same value goes into every channel of interleaved frame i.
      for (int c = 0; c < channels_; ++c) mix[i * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)] += static_cast<float>(v);
    }
    position_.store(at, std::memory_order_release);
  }

 private:
  int rate_ = 44100;
  int channels_ = 2;
  std::atomic<std::uint64_t> position_{0};
};

// `chime_mutex` guards the single shared `chime` and `chime_added`: a new "sound" restarts that
// one chime rather than adding a second.
std::mutex chime_mutex;
Chime chime;
bool chime_added = false;

}  // namespace

MCIERROR play_sound(const Words& words, HWND callback) {
  bool notify = false;
  bool wait = false;
  for (const Word& w : words.args) {
    if (!w.quoted && equal_ignoring_case(w.text, "notify")) notify = true;
    else if (!w.quoted && equal_ignoring_case(w.text, "wait")) wait = true;
    else return w.quoted ? MCIERR_EXTRA_CHARACTERS : MCIERR_UNRECOGNIZED_KEYWORD;
  }
  std::string why;
  if (!audio::engine().start_output(&why)) return MCIERR_WAVE_OUTPUTSUNSUITABLE;
  {
    std::lock_guard lock(chime_mutex);
    // The chime is taken out of the engine before prepare() rewrites its rate and position.
    if (chime_added) audio::engine().remove_voice(&chime);
    chime.prepare(audio::engine().output_format());
    audio::engine().add_voice(&chime);
    chime_added = true;
  }
  // With "wait", the call blocks without the mutex until the chime has played its frames; the
  // notice is then posted after it ends, and without "wait" it is posted at once.
  if (wait) wait_while([] { return !chime.done(); });
  if (notify && callback) PostMessageA(callback, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
  return 0;
}

// Safe to call when no chime was added; it only clears the flag.
void stop_sound() {
  std::lock_guard lock(chime_mutex);
  if (chime_added) audio::engine().remove_voice(&chime);
  chime_added = false;
}

}  // namespace mci
