// Start-up to the first painted frame, and one full repaint, in the headless backend.
#include <benchmark/benchmark.h>

#include "shell/console.h"
#include "support/headless.h"

namespace {

void StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Headless h;
    h.start();
    h.pump();  // the window and its buttons are painted
    benchmark::DoNotOptimize(h.pixel(300, 200));
  }
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond);

void FullRepaint(benchmark::State& state) {
  Headless h;
  h.backend().set_display_bits(static_cast<int>(state.range(0)));
  h.start();
  h.pump();
  for (auto _ : state) {
    InvalidateRect(h.window(), nullptr, FALSE);
    h.pump();
    benchmark::DoNotOptimize(h.pixel(300, 200));
  }
}
BENCHMARK(FullRepaint)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
