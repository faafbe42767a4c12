// How soon the sound server hears a "play", and how soon after the last sample of the range it
// heard the notice arrives and "play ... wait" returns, for a WAV and a MIDI file, on the
// system's sound device. What the server plays is read back from its monitor ("parec"), each
// block stamped when it arrives; run it against a PulseAudio server (bench/compare.sh starts one
// with a null sink). Times are in milliseconds; the end figures are signed (a notice before the
// end of the sound is negative).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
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

using Clock = std::chrono::steady_clock;
constexpr int monitor_rate = 48000;
constexpr int range_ms = 1500;
HWND notice_window() { return reinterpret_cast<HWND>(std::uintptr_t{0x4B4D}); }

const std::filesystem::path& folder() {
  static ScratchFolder f;
  return f.path();
}

// A tone of range_ms, loud from its first sample.
std::string wave_file() {
  const std::string path = (folder() / "tone.wav").string();
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<short> frames(static_cast<std::size_t>(44100) * range_ms / 1000 * 2);
  for (std::size_t i = 0; i < frames.size(); ++i)
    frames[i] = static_cast<short>(12000 * std::sin(2 * M_PI * 440 * static_cast<double>(i / 2) / 44100));
  sf_write_short(f, frames.data(), static_cast<sf_count_t>(frames.size()));
  sf_close(f);
  return path;
}

// An organ chord from the first tick to the end, range_ms long (120 beats a minute).
std::string midi_file_path() {
  const std::string path = (folder() / "chord.mid").string();
  const std::uint32_t end = 480 * 2 * range_ms / 1000;
  TrackWriter song;
  song.program(0, 19);
  for (int key : {48, 55, 60, 64}) song.note(0, end, key, 0, 120);
  song.end(end);
  const auto bytes = midi_file(0, 480, {song});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The server's monitor, read block by block; each frame's time is its block's arrival less the
// frames that follow it in the block.
class Monitor {
 public:
  Monitor() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      const std::string rate = "--rate=" + std::to_string(monitor_rate);
      execlp("parec", "parec", "--raw", "--format=s16le", "--channels=1", rate.c_str(), "--latency-msec=2", "-d",
             "@DEFAULT_MONITOR@", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pipe_ = fdopen(fds[0], "r");
    if (pipe_) reader_ = std::thread([this] { read(); });
  }
  ~Monitor() {
    stop_ = true;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (pipe_) {
      reader_.join();
      fclose(pipe_);
    }
  }
  bool ok() const { return pipe_ != nullptr && pid_ > 0; }
  // The first loud frame after `t`, or Clock::time_point{} when none came by `deadline`.
  Clock::time_point sound_after(Clock::time_point t, Clock::time_point deadline) {
    do {
      {
        std::lock_guard lock(mutex_);
        for (const auto& b : blocks_)
          if (b.first_loud > t) return b.first_loud;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    } while (Clock::now() < deadline);
    return {};
  }
  void clear() {
    std::lock_guard lock(mutex_);
    blocks_.clear();
  }

 private:
  struct Block {
    Clock::time_point first_loud;
  };
  void read() {
    std::vector<short> buffer(monitor_rate / 200);
    while (!stop_) {
      const std::size_t n = fread(buffer.data(), sizeof(short), buffer.size(), pipe_);
      if (n == 0) break;
      const auto arrived = Clock::now();
      for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(buffer[i]) > 300) {
          std::lock_guard lock(mutex_);
          const auto after = std::chrono::duration<double>(static_cast<double>(n - i) / monitor_rate);
          blocks_.push_back({arrived - std::chrono::duration_cast<Clock::duration>(after)});
          break;
        }
      }
    }
  }
  pid_t pid_ = -1;
  FILE* pipe_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Block> blocks_;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  platform::install_backend(std::make_unique<platform::PlainBackend>());
  mci::close_all();
  audio::use_system_device();
  // A null sink takes up to its former latency to notice a new stream: the first figure
  // would measure the server, not us.
  audio::engine().start_output(nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
}

std::string open_command(bool midi) {
  static const std::string wav = wave_file();
  static const std::string mid = midi_file_path();
  return midi ? "open \"" + mid + "\" type sequencer alias x" : "open \"" + wav + "\" type waveaudio alias x";
}

// From "play" to the first sound the server plays, the device freshly opened with its file.
void BM_PlayToSound(benchmark::State& state) {
  start();
  Monitor monitor;
  if (!monitor.ok()) return state.SkipWithError("parec did not start");
  for (auto _ : state) {
    mciSendStringA(open_command(state.range(0)).c_str(), nullptr, 0, nullptr);
    mciSendStringA("cue x output", nullptr, 0, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    monitor.clear();
    const auto t0 = Clock::now();
    if (mciSendStringA("play x", nullptr, 0, nullptr) != 0) return state.SkipWithError("play failed");
    const auto heard = monitor.sound_after(t0, t0 + std::chrono::seconds(5));
    if (heard == Clock::time_point{}) return state.SkipWithError("no sound");
    state.SetIterationTime(ms(heard - t0) / 1000);
    if (std::getenv("KELVOX_BENCH_VERBOSE")) std::fprintf(stderr, "sound %.1f ms after play\n", ms(heard - t0));
    mciSendStringA("close x", nullptr, 0, nullptr);
  }
}
BENCHMARK(BM_PlayToSound)->ArgName("midi")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From the end of the range as heard (the first sound plus the range's length) to the notice
// (wait = 0) or to "play ... wait" returning (wait = 1).
void BM_EndToNotice(benchmark::State& state) {
  start();
  Monitor monitor;
  if (!monitor.ok()) return state.SkipWithError("parec did not start");
  const bool midi = state.range(0);
  const bool wait = state.range(1);
  double sum = 0;
  for (auto _ : state) {
    mciSendStringA(open_command(midi).c_str(), nullptr, 0, nullptr);
    mciSendStringA("cue x output", nullptr, 0, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    monitor.clear();
    const auto t0 = Clock::now();
    Clock::time_point done;
    if (wait) {
      mciSendStringA("play x wait", nullptr, 0, nullptr);
      done = Clock::now();
    } else {
      mciSendStringA("play x notify", nullptr, 0, notice_window());
      MSG msg;
      while (!PeekMessageA(&msg, nullptr, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE) && Clock::now() - t0 < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      done = Clock::now();
    }
    const auto heard = monitor.sound_after(t0, t0 + std::chrono::seconds(1));
    if (heard == Clock::time_point{}) return state.SkipWithError("no sound");
    const double late = ms(done - (heard + std::chrono::milliseconds(range_ms)));
    sum += late;
    if (std::getenv("KELVOX_BENCH_VERBOSE")) std::fprintf(stderr, "late %.1f ms (onset %.1f ms after play)\n", late, ms(heard - t0));
    state.SetIterationTime(std::max(0.0, late) / 1000);
    mciSendStringA("close x", nullptr, 0, nullptr);
  }
  state.counters["late_ms"] = sum / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EndToNotice)
    ->ArgNames({"midi", "wait"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  mci::close_all();
  audio::engine().shutdown();
  benchmark::Shutdown();
  return 0;
}
