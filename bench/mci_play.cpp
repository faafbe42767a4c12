// What playing and recording wave files costs, through the whole path (command string,
// waveaudio driver, libsndfile, resampling, the engine's mix):
//  * CPU to play 60 s of 44.1 kHz stereo into a 48 kHz device (and into a 44.1 kHz one);
//  * peak memory while playing a one-hour file, and while recording ten minutes;
//  * the time from "play" to the first sample mixed, on SDL's disk driver at real-time pace.
// The manual device renders as fast as the CPU allows, so its times are pure work. Run each
// memory case in its own process (bench/mci_play.sh does), as the peak only ever grows.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "platform/audio/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/mci/driver.h"
#include "platform/plain/plain_backend.h"
#include "platform/win32.h"

namespace {

// The files of a run (an hour of sound is 600 MiB) go when the program ends.
std::filesystem::path bench_folder() {
  static ScratchFolder folder;
  return folder.path();
}

// A stereo 16-bit WAV of `seconds` of two tones, made once per run.
std::string tone_file(int rate, int seconds) {
  const std::string path = (bench_folder() / ("tone-" + std::to_string(rate) + "-" + std::to_string(seconds) + ".wav")).string();
  if (std::filesystem::exists(path)) return path;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<short> block(static_cast<std::size_t>(rate) * 2);
  for (int s = 0; s < seconds; ++s) {
    for (int i = 0; i < rate; ++i) {
      const double t = (static_cast<double>(s) * rate + i) / rate;
      block[static_cast<std::size_t>(i) * 2] = static_cast<short>(8000 * std::sin(2 * M_PI * 440 * t));
      block[static_cast<std::size_t>(i) * 2 + 1] = static_cast<short>(8000 * std::sin(2 * M_PI * 660 * t));
    }
    sf_writef_short(f, block.data(), rate);
  }
  sf_close(f);
  return path;
}

long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The headless clock with a manual device that keeps no output.
platform::HeadlessBackend& manual(int rate) {
  auto& backend = platform::install_headless_backend();
  mci::close_all();
  audio::use_manual_device(rate, 2)->keep_output(false);
  return backend;
}

void run_for(platform::HeadlessBackend& backend, std::uint32_t ms) {
  for (std::uint32_t t = 0; t < ms; t += 250) backend.advance(250, [](MSG&) {});
}

void play_60s(benchmark::State& state, int device_rate) {
  const std::string file = tone_file(44100, 60);
  for (auto _ : state) {
    auto& backend = manual(device_rate);
    mciSendStringA(("open \"" + file + "\" type waveaudio alias a").c_str(), nullptr, 0, nullptr);
    if (mciSendStringA("play a", nullptr, 0, nullptr) != 0) state.SkipWithError("play failed");
    run_for(backend, 60250);
    char position[32];
    mciSendStringA("status a position", position, sizeof position, nullptr);
    if (std::string(position) != "60000") state.SkipWithError("did not play to the end");
    mciSendStringA("close a", nullptr, 0, nullptr);
  }
  state.counters["played_s"] = 60;
}

void BM_Play60sInto48k(benchmark::State& state) { play_60s(state, 48000); }
void BM_Play60sInto44k1(benchmark::State& state) { play_60s(state, 44100); }
BENCHMARK(BM_Play60sInto48k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Play60sInto44k1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeakMemoryPlayingOneHour(benchmark::State& state) {
  const std::string file = tone_file(44100, 3600);
  const long before = peak_rss_kib();
  for (auto _ : state) {
    auto& backend = manual(48000);
    mciSendStringA(("open \"" + file + "\" type waveaudio alias a").c_str(), nullptr, 0, nullptr);
    mciSendStringA("play a", nullptr, 0, nullptr);
    run_for(backend, 3600 * 1000 + 250);
    mciSendStringA("close a", nullptr, 0, nullptr);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024;
  state.counters["growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024;
}
BENCHMARK(BM_PeakMemoryPlayingOneHour)->Unit(benchmark::kSecond)->Iterations(1);

void BM_PeakMemoryRecordingTenMinutes(benchmark::State& state) {
  mci::set_recording_folder((bench_folder() / "recordings").string());
  const long before = peak_rss_kib();
  for (auto _ : state) {
    auto& backend = platform::install_headless_backend();
    mci::close_all();
    auto device = audio::use_manual_device(44100, 2);
    device->keep_output(false);
    mciSendStringA("open new type waveaudio alias r buffer 4", nullptr, 0, nullptr);
    MCI_WAVE_SET_PARMS p{};
    p.wFormatTag = WAVE_FORMAT_PCM;
    p.nChannels = 2;
    p.nSamplesPerSec = 44100;
    p.nAvgBytesPerSec = 176400;
    p.nBlockAlign = 4;
    p.wBitsPerSample = 16;
    mciSendCommandA(mciGetDeviceIDA("r"), MCI_SET, 0x3E0400, reinterpret_cast<DWORD_PTR>(&p));
    if (mciSendStringA("record r", nullptr, 0, nullptr) != 0) state.SkipWithError("record failed");
    std::vector<float> quarter(11025 * 2);
    for (int step = 0; step < 10 * 60 * 4; ++step) {
      for (std::size_t i = 0; i < quarter.size(); ++i) quarter[i] = 0.2f * std::sin(0.01f * static_cast<float>(i + step));
      device->supply_input(quarter);
      backend.advance(250, [](MSG&) {});
    }
    char length[32];
    mciSendStringA("stop r", nullptr, 0, nullptr);
    mciSendStringA("status r length", length, sizeof length, nullptr);
    if (std::string(length) != "600000") state.SkipWithError(("recorded " + std::string(length) + " ms").c_str());
    mciSendStringA("close r", nullptr, 0, nullptr);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024;
  state.counters["growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024;
}
BENCHMARK(BM_PeakMemoryRecordingTenMinutes)->Unit(benchmark::kSecond)->Iterations(1);

// SDL's disk driver at its real-time pace (a period of 1024 frames): the time from sending
// "play" until the first sound reaches the driver's file.
void BM_PlayToFirstSample(benchmark::State& state) {
  const std::string file = tone_file(48000, 2);
  const std::string out = (bench_folder() / "first.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");
  platform::install_backend(std::make_unique<platform::PlainBackend>());
  mci::close_all();
  audio::use_system_device();
  mciSendStringA(("open \"" + file + "\" type waveaudio alias a").c_str(), nullptr, 0, nullptr);
  mciSendStringA("cue a output", nullptr, 0, nullptr);  // the device is open and running
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto _ : state) {
    std::ifstream raw(out, std::ios::binary);
    raw.seekg(0, std::ios::end);
    auto seen = raw.tellg();
    const auto start = std::chrono::steady_clock::now();
    mciSendStringA("play a from 0", nullptr, 0, nullptr);
    bool sound = false;
    while (!sound && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      raw.clear();
      raw.seekg(seen);
      float frame[2];
      while (raw.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        seen += static_cast<std::streamoff>(sizeof frame);
        if (frame[0] != 0.0f) {
          sound = true;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    mciSendStringA("stop a", nullptr, 0, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  mciSendStringA("close a", nullptr, 0, nullptr);
  audio::engine().shutdown();
  std::filesystem::remove(out);
}
BENCHMARK(BM_PlayToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
