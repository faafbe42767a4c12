#!/usr/bin/env bash
# The wave path's figures: CPU to play 60 s of 44.1 kHz stereo (ours, and sox resampling the
# same kind of file to 48 kHz in the same run), peak memory playing one hour and recording ten
# minutes, and the time from "play" to the first sample. Usage: bench/mci_play.sh BUILD_DIR
set -euo pipefail
build=${1:?give the build folder}
bench="$build/bench_mci_play"
[ -x "$bench" ] || { echo "build bench_mci_play first: ninja -C $build bench_mci_play" >&2; exit 1; }

echo "== CPU: 60 s of 44.1 kHz stereo through command, driver, decoder, resampler and mix"
"$bench" --benchmark_filter='BM_Play60s' --benchmark_counters_tabular=true

if command -v sox > /dev/null; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  sox -n -r 44100 -c 2 -b 16 "$tmp/in.wav" synth 60 sine 440 sine 660
  echo "== sox in.wav -n rate -v 48k (same file length; user+sys seconds, wall seconds)"
  for i in 1 2 3; do /usr/bin/time -f "sox: %U user %S sys %e wall" sox "$tmp/in.wav" -n rate -v 48k; done
else
  echo "== sox is not installed: no comparison (apt-get install sox)"
fi

echo "== peak memory (each in its own process)"
"$bench" --benchmark_filter='BM_PeakMemoryPlayingOneHour' --benchmark_counters_tabular=true
"$bench" --benchmark_filter='BM_PeakMemoryRecordingTenMinutes' --benchmark_counters_tabular=true

echo "== from play to the first sample (SDL disk driver, real-time pace)"
"$bench" --benchmark_filter='BM_PlayToFirstSample' --benchmark_repetitions=1
