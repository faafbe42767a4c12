// The software mixer: the default mixer device, present on every machine. Its levels act as
// gains in the audio engine (the speakers on the output, the synthesizer, wave and CD on their
// voices, line-in and microphone on the capture stream) and its 3D switch is the loudness
// effect. Like a card it keeps its levels: in a file of the settings folder, read at start and
// written after every change. Every console of the user shares that file, and a watch on it
// brings the changes of one to the others as change notices.
//
// One thread of the device does all its file work: it writes the changes (so that a held volume
// button never waits for the disc) and follows the file. Changes not yet written are its own
// news, so a reload of the file never takes them back.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/audio/engine.h"
#include "platform/mixer/loudness.h"
#include "platform/mixer/mixer_device.h"
#include "platform/mixer/mixer_layer.h"
#include "platform/profile/ini_text.h"
#include "platform/profile/profile_file.h"

namespace platform::mixer {
namespace {

// The state file's section of each line.
constexpr const char* sections[line_slots] = {"Speakers", "Synthesizer", "Wave",
                                               "CD",       "Line",        "Microphone"};
constexpr const char* key_of(ControlKind kind) {
  switch (kind) {
    case ControlKind::volume: return "Volume";
    case ControlKind::mute: return "Mute";
    case ControlKind::loudness: return "Loudness";
  }
  return "";
}

constexpr audio::Group groups[line_slots] = {audio::Group::master, audio::Group::synth,
                                             audio::Group::wave,   audio::Group::cd,
                                             audio::Group::line,   audio::Group::mic};

using Values = std::array<DWORD, 2>;

// Every line with volume and mute; the microphone is mono; the speakers have the 3D switch.
std::vector<Line> software_lines() {
  LineShape shape[line_slots];
  for (int i = 0; i < line_slots; ++i) shape[i] = {true, 2, true, true, i == speakers};
  shape[microphone].channels = 1;
  return make_lines(shape);
}

Values default_values(ControlKind kind) {
  // A fresh card plays at full level, unmuted, without the effect.
  return kind == ControlKind::volume ? Values{volume_maximum, volume_maximum} : Values{0, 0};
}

bool parse_number(std::string_view text, DWORD maximum, DWORD* out) {
  text = profile::trim_blanks(text);
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > maximum) return false;
  *out = static_cast<DWORD>(value);
  return true;
}

// A volume is "left,right" (or one number for both); a switch is 0 or 1. Nothing else is taken.
bool parse_value(std::string_view text, ControlKind kind, Values* out) {
  if (kind != ControlKind::volume) {
    DWORD v = 0;
    if (!parse_number(text, 1, &v)) return false;
    *out = {v, v};
    return true;
  }
  const std::size_t comma = text.find(',');
  Values v{};
  if (!parse_number(text.substr(0, comma), volume_maximum, &v[0])) return false;
  v[1] = v[0];
  if (comma != std::string_view::npos &&
      !parse_number(text.substr(comma + 1), volume_maximum, &v[1]))
    return false;
  *out = v;
  return true;
}

std::string format_value(const Line& line, const Control& c, const Values& v) {
  if (c.kind != ControlKind::volume) return v[0] ? "1" : "0";
  if (line.channels == 1) return std::to_string(v[0]);
  return std::to_string(v[0]) + "," + std::to_string(v[1]);
}

class SoftwareMixer : public Device {
 public:
  explicit SoftwareMixer(std::string folder)
      : folder_(std::move(folder)), path_(folder_ + "/" + state_file), lines_(software_lines()) {
    for (const Line& l : lines_)
      for (const Control& c : l.controls) values_[c.id] = default_values(c.kind);
    std::lock_guard lock(mutex_);
    std::vector<DWORD> changed;
    load_locked(&changed);
    audio::engine().set_master_effect(&loudness_effect());
    for (const Line& l : lines_) apply_locked(l);
    start_watch();
  }

  ~SoftwareMixer() override { retire(); }

  const char* name() const override { return "Software Mixer"; }
  const std::vector<Line>& lines() const override { return lines_; }
  const std::string& folder() const { return folder_; }

  void read(const Control& c, DWORD values[2]) override {
    std::lock_guard lock(mutex_);
    const Values& v = values_.at(c.id);
    values[0] = v[0];
    values[1] = v[1];
  }

  void write(const Control& c, const DWORD values[2]) override {
    const Line* line = find_line(lines_, line_id(c.line));
    Values v{values[0], line->channels == 1 ? values[0] : values[1]};
    {
      std::lock_guard lock(mutex_);
      if (values_.at(c.id) == v) return;
      values_[c.id] = v;
      apply_locked(*line);
      unwritten_.insert(c.id);
      if (!watcher_.joinable()) write_unwritten_locked();  // no thread: write it now
    }
    signal(write_fd_);
    post_control_change(this, c.id);
  }

  void flush() override {
    std::unique_lock lock(mutex_);
    // Bounded, so that a disc that hangs cannot hang the program's shutdown.
    written_.wait_for(lock, std::chrono::seconds(2), [this] { return unwritten_.empty() && !writing_; });
  }

  // Writes what is left and stops following the file (another settings folder took over;
  // tests only).
  void retire() {
    if (watcher_.joinable()) {
      signal(stop_fd_);
      watcher_.join();
    }
    for (int* fd : {&inotify_fd_, &stop_fd_, &write_fd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  // Reads the file over the levels held now; what it lacks or garbles stays as it is.
  void load_locked(std::vector<DWORD>* changed) {
    std::string text;
    if (profile::read_text(path_, text) != profile::ReadResult::ok) return;
    for (const Line& l : lines_)
      for (const Control& c : l.controls) {
        auto found = profile::find_value(text, sections[l.index], key_of(c.kind));
        Values v{};
        if (!found || !parse_value(*found, c.kind, &v) || unwritten_.count(c.id)) continue;
        if (l.channels == 1) v[1] = v[0];
        if (values_[c.id] == v) continue;
        values_[c.id] = v;
        changed->push_back(c.id);
      }
  }

  void apply_locked(const Line& line) {
    auto value = [&](ControlKind kind) {
      return values_.at(control_id(line.index, kind));
    };
    const Values volume = value(ControlKind::volume);
    const bool muted = value(ControlKind::mute)[0] != 0;
    const float left = muted ? 0.0f : gain_of(volume[0]);
    const float right = muted ? 0.0f : gain_of(line.channels == 1 ? volume[0] : volume[1]);
    // The switch first: the gain's change renders what is queued again, with both.
    if (line.index == speakers) loudness_effect().set_on(value(ControlKind::loudness)[0] != 0);
    audio::engine().set_gain(groups[line.index], left, right);
  }

  using Entry = std::array<std::string, 3>;  // section, key, value

  std::vector<Entry> entries_of(const std::map<DWORD, Values>& changes) const {
    std::vector<Entry> entries;
    for (const auto& [id, v] : changes) {
      const Line* line = nullptr;
      const Control* c = find_control(lines_, id, &line);
      entries.push_back({sections[c->line], key_of(c->kind), format_value(*line, *c, v)});
    }
    return entries;
  }

  // One edit of the file for all the entries. A file that cannot be written leaves the levels
  // for this run only.
  void write_entries(const std::vector<Entry>& entries) const {
    profile::edit_file(path_, [&](std::string_view text) -> std::optional<std::string> {
      std::optional<std::string> now;
      for (const auto& [section, key, value] : entries)
        if (auto next = profile::with_value(now ? *now : text, section, key, value)) now = std::move(next);
      return now;
    });
  }

  std::map<DWORD, Values> take_unwritten_locked() {
    std::map<DWORD, Values> changes;
    for (DWORD id : unwritten_) changes[id] = values_.at(id);
    unwritten_.clear();
    return changes;
  }

  void write_unwritten_locked() { write_entries(entries_of(take_unwritten_locked())); }

  // On the device's thread. The file is written outside the lock, so that the program never
  // waits for the disc; a change made meanwhile is written next time.
  void write_unwritten() {
    std::unique_lock lock(mutex_);
    if (unwritten_.empty()) return;
    writing_ = true;
    const std::vector<Entry> entries = entries_of(take_unwritten_locked());
    lock.unlock();
    write_entries(entries);
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }

  static void signal(int fd) {
    if (fd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
  }
  static void drain(int fd) {
    std::uint64_t count;
    [[maybe_unused]] auto n = ::read(fd, &count, sizeof count);
  }

  void start_watch() {
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    write_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_fd_ < 0 || stop_fd_ < 0 || write_fd_ < 0 ||
        inotify_add_watch(inotify_fd_, folder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
      // No thread: changes are written at once, and other consoles' changes are seen at the
      // next start only.
      return;
    }
    watcher_ = std::thread([this] { watch(); });
  }

  void watch() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd fds[3] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}, {write_fd_, POLLIN, 0}};
      if (::poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[2].revents) {
        drain(write_fd_);
        write_unwritten();
      }
      if (fds[1].revents) {
        write_unwritten();
        return;
      }
      bool ours = false;
      ssize_t n;
      while ((n = ::read(inotify_fd_, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
          auto* event = reinterpret_cast<inotify_event*>(p);
          if (event->len && std::strcmp(event->name, state_file) == 0) ours = true;
          p += sizeof(inotify_event) + event->len;
        }
      }
      if (ours) reload();
    }
  }

  // The file changed (perhaps by another console): take its levels and tell every handle.
  void reload() {
    std::vector<DWORD> changed;
    {
      std::lock_guard lock(mutex_);
      load_locked(&changed);
      for (const Line& l : lines_) apply_locked(l);
    }
    for (DWORD id : changed) post_control_change(this, id);
  }

  std::mutex mutex_;
  const std::string folder_;
  const std::string path_;
  const std::vector<Line> lines_;
  std::map<DWORD, Values> values_;
  std::set<DWORD> unwritten_;  // changed, not yet in the file
  bool writing_ = false;
  std::condition_variable written_;
  std::thread watcher_;
  int inotify_fd_ = -1;
  int stop_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace

float gain_of(DWORD volume) {
  const float fraction = static_cast<float>(std::min(volume, volume_maximum)) / volume_maximum;
  return fraction * fraction;
}

std::shared_ptr<Device> software_device() {
  static std::mutex mutex;
  // One software mixer per process, for as long as the settings folder stays the same (it
  // changes only in tests, where each test has a folder of its own).
  static auto* current = new std::shared_ptr<SoftwareMixer>;
  char folder[1024];
  const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return nullptr;
  std::lock_guard lock(mutex);
  if (*current && (*current)->folder() == folder) return *current;
  if (*current) (*current)->retire();
  *current = std::make_shared<SoftwareMixer>(folder);
  return *current;
}

}  // namespace platform::mixer
