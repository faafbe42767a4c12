// What a sound server plays at the joins of a list: each item started when the notice of the
// one before arrives, as the console does (a list of three WAV files, one at another rate; an
// album rip of two tracks, one WAV a track; a list of two MIDI files). The server's monitor is
// recorded ("parec") and the runs of silence inside the sound are printed, in frames at 48 kHz
// and milliseconds, beside the sound's length and the music's. Run it against a PulseAudio
// server with a null sink, as bench/compare.sh starts one:
//
//   bench_join_gap            (prints one line a list and a line for each silence)
#include <sndfile.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "platform/audio/engine.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/plain/plain_backend.h"
#include "platform/win32.h"
#include "support/midi_writer.h"

namespace {

constexpr int monitor_rate = 48000;
HWND notice_window() { return reinterpret_cast<HWND>(std::uintptr_t{0x4B4D}); }

const std::filesystem::path& folder() {
  static ScratchFolder f;
  return f.path();
}

// `seconds` of a tone at `hz`, at `rate`.
std::string tone(const std::string& name, int rate, double seconds, double hz) {
  const std::string path = (folder() / name).string();
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  std::vector<short> s(frames * 2);
  for (std::size_t i = 0; i < frames; ++i)
    s[2 * i] = s[2 * i + 1] = static_cast<short>(12000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
  sf_writef_short(f, s.data(), static_cast<sf_count_t>(frames));
  sf_close(f);
  return path;
}

// An organ chord held for `seconds` (120 beats a minute).
std::string chord(const std::string& name, double seconds, int root) {
  const std::string path = (folder() / name).string();
  const auto end = static_cast<std::uint32_t>(480 * 2 * seconds);
  TrackWriter song;
  song.program(0, 19);
  for (int key : {root, root + 7, root + 12}) song.note(0, end, key, 0, 120);
  song.end(end);
  const auto bytes = midi_file(0, 480, {song});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The server's monitor, recorded to a file until stopped.
class Recorder {
 public:
  explicit Recorder(const std::string& path) : path_(path) {
    pid_ = fork();
    if (pid_ == 0) {
      FILE* out = std::fopen(path.c_str(), "wb");
      if (!out) _exit(127);
      dup2(fileno(out), 1);
      execlp("parec", "parec", "--raw", "--format=float32le", "--channels=2", "--rate=48000", "--latency-msec=20", "-d",
             "@DEFAULT_MONITOR@", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Recorder() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

bool notice() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  MSG msg;
  while (!PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool send(const std::string& command) {
  const MCIERROR e = mciSendStringA(command.c_str(), nullptr, 0, notice_window());
  if (e != 0) std::fprintf(stderr, "%s: error %u\n", command.c_str(), static_cast<unsigned>(e));
  return e == 0;
}

// Reads the recording: the span of sound and the runs of silence (more than 4 frames) in it.
void report(const char* what, const std::string& path, double music_seconds) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<float> data(static_cast<std::size_t>(in.tellg()) / sizeof(float));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
  const std::size_t frames = data.size() / 2;
  constexpr float quiet = 1e-4f;
  std::size_t first = 0, last = frames;
  while (first < frames && std::abs(data[first * 2]) <= quiet) ++first;
  while (last > first && std::abs(data[(last - 1) * 2]) <= quiet) --last;
  std::printf("%s: sound %zu frames (%.4f s) for %.4f s of music\n", what, last - first,
              static_cast<double>(last - first) / monitor_rate, music_seconds);
  std::size_t run = 0;
  for (std::size_t i = first; i < last; ++i) {
    if (std::abs(data[i * 2]) <= quiet) {
      ++run;
      continue;
    }
    if (run > 4)
      std::printf("  silence of %zu frames (%.1f ms) at %.4f s\n", run, run * 1000.0 / monitor_rate,
                  static_cast<double>(i - run - first) / monitor_rate);
    run = 0;
  }
}

// Plays the items in turn: open, play with a notice, and on the notice close and the next.
void play_list(const char* what, const std::vector<std::string>& opens, double music_seconds) {
  const std::string recording = (folder() / "monitor.raw").string();
  Recorder recorder(recording);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const std::string& open : opens) {
    if (!send(open + " alias x") || !send("play x notify") || !notice()) break;
    send("close x");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  recorder.stop();
  report(what, recording, music_seconds);
}

}  // namespace

int main() {
  platform::install_backend(std::make_unique<platform::PlainBackend>());
  audio::use_system_device();
  audio::engine().start_output(nullptr);
  // A null sink takes up to its former latency to notice a new stream.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));

  const std::string a = tone("a.wav", 44100, 0.8, 441), b = tone("b.wav", 44100, 0.6, 661.5),
                    c = tone("c.wav", 22050, 0.7, 882);
  play_list("wave list", {"open \"" + a + "\" type waveaudio", "open \"" + b + "\" type waveaudio", "open \"" + c + "\" type waveaudio"}, 2.1);

  // Tracks of whole sectors, as a rip's are: 114 and 95 sectors.
  const std::string t1 = tone("t1.wav", 44100, 114 / 75.0, 441), t2 = tone("t2.wav", 44100, 95 / 75.0, 882);
  const std::string cue = (folder() / "album.cue").string();
  std::ofstream(cue) << "FILE \"t1.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "FILE \"t2.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
  {
    const std::string recording = (folder() / "monitor.raw").string();
    Recorder recorder(recording);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (send("open \"" + cue + "\" type cdaudio alias cd") && send("set cd time format tmsf") &&
        send("play cd from 1 to 2 notify") && notice() && send("play cd from 2 notify"))
      notice();
    send("close cd");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    recorder.stop();
    report("album rip", recording, 209 / 75.0);
  }

  const std::string m1 = chord("m1.mid", 1.0, 48), m2 = chord("m2.mid", 1.0, 55);
  play_list("MIDI list", {"open \"" + m1 + "\" type sequencer", "open \"" + m2 + "\" type sequencer"}, 2.0);

  mci::close_all();
  audio::engine().shutdown();
  return 0;
}
