#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60):
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from its seed corpus in tests/fuzz/corpus/<target> (kept in the
# repository) and grows a working corpus in build-fuzz/corpus/<target>. FUZZ_JOBS=2 runs two
# targets at a time. A crash is left in build-fuzz/findings/<target>/ and fails the script;
# make it a fixture in the ordinary tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD:-$here/build-fuzz}
jobs=${FUZZ_JOBS:-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$here"/tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

echo "== build ($build)"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kelvox-ccache}
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVOX_FUZZ=ON -DKELVOX_TESTS=OFF -DKELVOX_BENCH=OFF >/dev/null
ninja -C "$build" -j"$(nproc)" "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# What third-party libraries keep (libcdio's cue sheet parser, for one) is theirs, not a finding.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen

run_one() {
  local name=$1
  local corpus=$build/corpus/$name findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  local seeds=()
  [ -d "$here/tests/fuzz/corpus/$name" ] && seeds=("$here/tests/fuzz/corpus/$name")
  local dict=()
  [ -f "$here/tests/fuzz/$name.dict" ] && dict=(-dict="$here/tests/fuzz/$name.dict")
  echo "== fuzz_$name for ${seconds}s"
  if nice "$build/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" \
      "$corpus" "${seeds[@]}" >"$build/fuzz_$name.log" 2>&1; then
    echo "-- fuzz_$name clean: $(grep -E '^(stat::number_of_executed_runs|#[0-9]+.*DONE)' "$build/fuzz_$name.log" | tail -2 | tr '\n' ' ')"
  else
    echo "-- fuzz_$name FOUND A FAULT: see $build/fuzz_$name.log and $findings/" >&2
    return 1
  fi
}

status=0
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
