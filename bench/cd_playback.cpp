// What the CD audio device costs: the console's poll for a drive when there is none (it sends
// "open cdaudio" four times a second until one answers), its tick while a disc plays (a mode
// and a position query four times a second), and playing a disc image: through the manual
// device as fast as it goes (CPU per second of music, at the disc's rate and resampled), and in
// real time through SDL's disk driver with the reader on its own thread (CPU per second).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/win32.h"

namespace {

constexpr int image_seconds = 60;
constexpr int polls_per_second = 4;

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double thread_cpu() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return cpu_seconds(u);
}

// The share of one core that `cpu` seconds over the iterations take at four times a second.
void report_share(benchmark::State& state, double cpu, const char* name) {
  state.counters[name] = cpu / static_cast<double>(state.iterations()) * polls_per_second * 100;
}

const std::string& folder() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvox-cdbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    // The folder goes when the run ends.
    static std::string made;
    made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    // A disc of six ten-second tracks of tones.
    std::ofstream bin(pattern + "/disc.bin", std::ios::binary);
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    std::vector<std::int16_t> sector(588 * 2);
    for (int t = 0; t < 6; ++t) {
      char line[96];
      const int at = t * 750;
      std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n", t + 1, at / 4500, at / 75 % 60);
      cue += line;
      for (int s = 0; s < 750; ++s) {
        for (int f = 0; f < 588; ++f)
          for (int c = 0; c < 2; ++c)
            sector[f * 2 + c] = static_cast<std::int16_t>(8000 * std::sin(0.01 * (s * 588 + f) * (t + c + 1)));
        bin.write(reinterpret_cast<const char*>(sector.data()), static_cast<std::streamsize>(sector.size() * 2));
      }
    }
    std::ofstream(pattern + "/disc.cue") << cue;
    std::ofstream(pattern + "/lonely.cue") << "FILE \"lonely.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(pattern + "/damaged.cue") << "FILE \"damaged.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 99:99:99\n";
    std::ofstream(pattern + "/damaged.bin") << "too short for a sector";
    return pattern;
  }();
  return path;
}

// A settings file like a well-used console's: `discs` sections of the disc database.
void write_settings(int discs, const std::string& cd) {
  std::ofstream ini(folder() + "/kelvox.ini", std::ios::trunc);
  ini << "[Kelvo]\nCDAudioOn=YES\nWaveOn=YES\nMidiOn=YES\n\n[Devices]\nCD=" << cd << "\n";
  for (int d = 0; d < discs; ++d) {
    ini << "\n[15-" << 4000 + d << "-0300-0400]\nTRACKS=15\nTITLE=A disc of some length, number " << d << "\n";
    for (int t = 1; t <= 15; ++t) ini << "TRACK" << (t < 10 ? "0" : "") << t << "=The description of track " << t << ", with a few words more\n";
    ini << "LENGTH=44\nLIST= 5 5 1 7 3 2\n";
  }
}

void start_headless() {
  platform::install_headless_backend();
  platform::set_settings_folder(folder());
}

// One "open cdaudio" that finds nothing; the counter is the CPU share of polling four times a
// second. Arg: sections of the disc database in kelvox.ini.
void PollWithoutDrive(benchmark::State& state) {
  start_headless();
  write_settings(static_cast<int>(state.range(0)), "");
  const double cpu = thread_cpu();
  for (auto _ : state)
    if (mciSendStringA("open cdaudio", nullptr, 0, nullptr) == 0) state.SkipWithError("a drive answered");
  report_share(state, thread_cpu() - cpu, "cpu_percent_polling");
}
BENCHMARK(PollWithoutDrive)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same when the setting names an image that cannot be opened. Arg 0: its data file is
// missing; 1: the sheet is damaged.
void PollBrokenImage(benchmark::State& state) {
  start_headless();
  write_settings(0, folder() + (state.range(0) == 0 ? "/lonely.cue" : "/damaged.cue"));
  const double cpu = thread_cpu();
  for (auto _ : state)
    if (mciSendStringA("open cdaudio", nullptr, 0, nullptr) == 0) state.SkipWithError("the image opened");
  report_share(state, thread_cpu() - cpu, "cpu_percent_polling");
}
BENCHMARK(PollBrokenImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The console's CD tick while a disc is loaded: a mode query and a position query.
void TickWithDisc(benchmark::State& state) {
  start_headless();
  write_settings(0, folder() + "/disc.cue");
  audio::use_manual_device(44100, 2);
  mciSendStringA("open cdaudio", nullptr, 0, nullptr);
  mciSendStringA("set cdaudio time format tmsf", nullptr, 0, nullptr);
  char reply[64];
  const double cpu = thread_cpu();
  for (auto _ : state) {
    mciSendStringA("status cdaudio mode", reply, sizeof reply, nullptr);
    mciSendStringA("status cdaudio position", reply, sizeof reply, nullptr);
  }
  report_share(state, thread_cpu() - cpu, "cpu_percent_ticking");
  mci::close_all();
}
BENCHMARK(TickWithDisc)->Unit(benchmark::kMicrosecond);

// A minute of the image through the manual device at `rate` (44100: no resampling).
void ImagePlayback(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  platform::HeadlessBackend& backend = platform::install_headless_backend();
  platform::set_settings_folder(folder());
  write_settings(0, folder() + "/disc.cue");
  auto output = audio::use_manual_device(rate, 2);
  output->keep_output(false);
  double cpu = 0;
  for (auto _ : state) {
    mciSendStringA("open cdaudio", nullptr, 0, nullptr);
    mciSendStringA("set cdaudio time format tmsf", nullptr, 0, nullptr);
    mciSendStringA("play cdaudio from 1:0:0 to 6:0:10", nullptr, 0, nullptr);
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    for (int s = 0; s < image_seconds; ++s) backend.advance(1000, [](MSG&) {});
    getrusage(RUSAGE_THREAD, &after);
    cpu += cpu_seconds(after) - cpu_seconds(before);
    mciSendStringA("close cdaudio", nullptr, 0, nullptr);
  }
  cpu /= static_cast<double>(state.iterations());
  state.counters["cpu_per_music_second"] = cpu / image_seconds;
  state.counters["x_realtime"] = image_seconds / cpu;
}
BENCHMARK(ImagePlayback)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten seconds of real-time playback through SDL's disk driver (written to /dev/null, paced like
// a sound card): the reader thread, the service thread and the audio thread together. The
// same ten seconds with nothing playing are measured first and taken off.
void RealtimePlayback(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  platform::install_headless_backend();
  platform::set_settings_folder(folder());
  write_settings(0, folder() + "/disc.cue");
  audio::use_system_device();
  std::string why;
  if (!audio::engine().start_output(&why)) {
    state.SkipWithError(("no output: " + why).c_str());
    return;
  }
  const auto ten_seconds = [] {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    getrusage(RUSAGE_SELF, &after);
    return cpu_seconds(after) - cpu_seconds(before);
  };
  double idle = 0;
  double playing = 0;
  for (auto _ : state) {
    idle = ten_seconds();
    mciSendStringA("open cdaudio", nullptr, 0, nullptr);
    mciSendStringA("set cdaudio time format tmsf", nullptr, 0, nullptr);
    mciSendStringA("play cdaudio from 1:0:0 to 2:0:10", nullptr, 0, nullptr);
    playing = ten_seconds();
    mciSendStringA("close cdaudio", nullptr, 0, nullptr);
  }
  state.counters["cpu_percent_playing"] = playing * 10;
  state.counters["cpu_percent_idle_output"] = idle * 10;
  audio::engine().shutdown();
}
BENCHMARK(RealtimePlayback)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
