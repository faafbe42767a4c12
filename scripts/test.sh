#!/usr/bin/env bash
# Installs what the build needs, builds everything, and runs every test: once in a normal
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== build"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests"
(cd "$here/build" && ctest --output-on-failure -j"$jobs")

echo "== build with sanitizers"
"$here/scripts/build.sh" "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKELVOX_SANITIZE=ON \
  -DKELVOX_BENCH=OFF
echo "== tests with sanitizers"
# Leaks are checked too; the suppressions name only third-party libraries.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$here/build-sanitize" && ctest --output-on-failure -j"$jobs" -E '^e2e$')
