// The CPU it takes to render a minute of dense MIDI music through the sequencer device (the
// synthesizer driven event by event in large blocks, into the engine's manual device as fast
// as it goes), side by side with the synthesizer's own command-line player rendering the same
// file with the same soundfont to a WAV file ("fluidsynth -ni -F out.wav"), in the same run.
// Reported: CPU seconds per second of music ("cpu_per_music_second") and how many times real
// time that is ("x_realtime").

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "platform/audio/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/layer.h"
#include "platform/mci/driver.h"
#include "platform/win32.h"
#include "support/midi_writer.h"

namespace {

constexpr const char* soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int music_seconds = 60;
constexpr int rate = 44100;

// A minute at 120 beats a minute, 480 ticks a beat, on 10 channels with their own programs:
// sixteenth-note runs, four-note chords every beat, a drum pattern, and a stream of controller
// and pitch-bend changes: about 40 notes sounding at any time.
std::vector<std::uint8_t> dense_song() {
  TrackWriter song;
  const std::uint32_t beat = 480;
  const std::uint32_t end = beat * 2 * music_seconds;
  const int programs[] = {0, 24, 33, 48, 52, 56, 61, 73, 80, 88};
  for (int ch = 0; ch < 10; ++ch) song.program(0, programs[ch], ch);  // channel 10 is the drum kit
  for (std::uint32_t t = 0; t < end; t += beat / 4) {
    const int step = static_cast<int>(t / (beat / 4));
    for (int ch = 0; ch < 4; ++ch)  // runs
      song.note(t, t + beat / 4 - 10, 48 + ch * 7 + (step * (ch + 3)) % 17, ch, 96);
    const int drum = step % 4 == 0 ? 36 : step % 4 == 2 ? 38 : 42;
    song.note(t, t + 60, drum, 9, 110);
    song.control(t, 1, step * 5 % 128, 4);
    song.at(t + beat / 8, {0xE5, 0, static_cast<std::uint8_t>(64 + step % 16)});
  }
  for (std::uint32_t t = 0; t < end; t += beat) {  // chords that hold a beat
    const int root = 40 + static_cast<int>(t / beat) % 12;
    for (int ch = 4; ch < 9; ++ch)
      for (int k : {0, 4, 7, 12}) song.note(t, t + beat - 5, root + k + (ch - 4) * 2, ch, 80);
  }
  song.end(end);
  return midi_file(0, beat, {song});
}

const std::string& folder() {
  static const std::string path = [] {
    static ScratchFolder scratch;  // goes when the run ends
    const std::string pattern = scratch.path().string();
    const auto song = dense_song();
    std::ofstream(pattern + "/dense.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
    return pattern;
  }();
  return path;
}

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void report(benchmark::State& state, double cpu, double music) {
  state.counters["cpu_per_music_second"] = cpu / music;
  state.counters["x_realtime"] = music / cpu;
  state.counters["music_seconds"] = music;
}

void SequencerDevice(benchmark::State& state) {
  platform::HeadlessBackend& backend = platform::install_headless_backend();
  platform::set_settings_folder(folder());
  WritePrivateProfileStringA("Devices", "SoundFont", soundfont, "kelvox.ini");
  auto output = audio::use_manual_device(rate, 2);
  output->keep_output(false);
  const std::string open = "open \"" + folder() + "/dense.mid\" type sequencer alias mymidi";
  // The soundfont is loaded once, at the first open, as in the console.
  mciSendStringA(open.c_str(), nullptr, 0, nullptr);
  mciSendStringA("close mymidi", nullptr, 0, nullptr);
  double cpu = 0;
  for (auto _ : state) {
    if (mciSendStringA(open.c_str(), nullptr, 0, nullptr) != 0) state.SkipWithError("open failed");
    mciSendStringA("play mymidi", nullptr, 0, nullptr);
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    for (int s = 0; s < music_seconds; ++s) backend.advance(1000, [](MSG&) {});
    getrusage(RUSAGE_THREAD, &after);
    cpu += cpu_seconds(after) - cpu_seconds(before);
    char mode[32] = "";
    mciSendStringA("status mymidi mode", mode, sizeof mode, nullptr);
    if (std::string(mode) != "stopped") state.SkipWithError("the music did not end on time");
    mciSendStringA("close mymidi", nullptr, 0, nullptr);
  }
  report(state, cpu / static_cast<double>(state.iterations()), music_seconds);
  mci::close_all();
}
BENCHMARK(SequencerDevice)->Unit(benchmark::kMillisecond)->Iterations(3);

// The command-line player on the same file and soundfont; `period` is its -z (frames per
// rendering call; 64 is its default).
void CommandLinePlayer(benchmark::State& state) {
  const std::string wav = folder() + "/out.wav";
  const std::string midi = folder() + "/dense.mid";
  const std::string period = std::to_string(state.range(0));
  double cpu = 0;
  double music = 0;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("fluidsynth", "fluidsynth", "-ni", "-z", period.c_str(), "-r", "44100", "-F", wav.c_str(), soundfont,
             midi.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("fluidsynth failed");
    cpu += cpu_seconds(usage);
    struct stat st {};
    ::stat(wav.c_str(), &st);
    music = static_cast<double>(st.st_size - 44) / (rate * 2 * 2);  // 16-bit stereo after the header
  }
  report(state, cpu / static_cast<double>(state.iterations()), music);
}
BENCHMARK(CommandLinePlayer)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
