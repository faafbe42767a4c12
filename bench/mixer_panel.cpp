// The mixer panel's drawing and one held volume step, in the headless backend with the software
// mixer (whose every change is also written to its state file in the settings folder).
#include <benchmark/benchmark.h>

#include "mixer/mixer.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "support/headless.h"
#include "ui/buttons.h"

namespace {

// Everything dynamic on the mixer panel: labels, lamps, twelve meter bars, the balance marker.
void MixerPanelRepaint(benchmark::State& state) {
  Headless h;
  h.backend().set_display_bits(static_cast<int>(state.range(0)));
  h.start();
  h.pump();
  for (auto _ : state) {
    mixer::repaint();
    benchmark::DoNotOptimize(h.pixel(60, 30));
  }
}
BENCHMARK(MixerPanelRepaint)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

// One tick of a held CD volume button: the step, its write to the device and the meter redraw,
// then the change notice that the write sends back (read again, meter and marker redrawn).
// The direction turns every time, so that no step is refused at a limit.
void HeldVolumeStep(benchmark::State& state) {
  Headless h;
  h.start();
  h.pump();
  auto& ui = console().ui;
  int turn = 0;
  for (auto _ : state) {
    ui.repeat = 1;
    ui.held_command = (turn++ & 1) ? cmd::cd_volume_up : cmd::cd_volume_down;
    ui::held_button_step();
    h.pump();
  }
  ui.repeat = 0;
}
BENCHMARK(HeldVolumeStep)->Unit(benchmark::kMillisecond);

// The same step without the state file's cost: the meter redraw alone.
void MeterRedraw(benchmark::State& state) {
  Headless h;
  h.start();
  h.pump();
  for (auto _ : state) mixer::redraw_meter(mixer::cd);
}
BENCHMARK(MeterRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
