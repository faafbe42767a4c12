#!/usr/bin/env bash
# The console's CPU while a disc image plays in real time: the real program on a virtual X
# server, its sound through SDL's disk driver (paced like a sound card, written to /dev/null).
# Measures user + system time of the whole process over 10 s stopped with the disc loaded,
# then over 10 s playing. Usage: bench/cd_console.sh BUILD_DIR
set -euo pipefail
build=${1:?give the build folder}
kelvox="$build/kelvox"
[ -x "$kelvox" ] || { echo "build the console first: ninja -C $build kelvox" >&2; exit 1; }
for tool in Xvfb xdotool python3; do command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }; done

work=$(mktemp -d /tmp/kelvox-cdcpu-XXXXXX)
xvfb=
console=
cleanup() {
  [ -n "$console" ] && kill "$console" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A disc of one 60-second tone.
mkdir -p "$work/kelvox"
python3 - "$work" <<'PY'
import math, struct, sys
one = b"".join(struct.pack("<hh", v, v) for v in (int(9000 * math.sin(2 * math.pi * 441 * i / 44100)) for i in range(4410)))
with open(sys.argv[1] + "/disc.bin", "wb") as f:
    f.write(one * 600)
with open(sys.argv[1] + "/disc.cue", "w") as f:
    f.write('FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
PY
printf '[Devices]\nCD=%s\n' "$work/disc.cue" >"$work/kelvox/kelvox.ini"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

XDG_CONFIG_HOME=$work SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null QT_QPA_PLATFORM=xcb "$kelvox" >/dev/null 2>&1 &
console=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Sound Player$' | head -1)
[ -n "$window" ] || { echo "the console did not start" >&2; exit 1; }
sleep 2

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$console/stat"; }
measure() {  # CPU % of one core over 10 s
  local before after
  before=$(cpu_ticks)
  sleep 10
  after=$(cpu_ticks)
  awk -v d=$((after - before)) -v t="$ticks" 'BEGIN { printf "%.1f", d * 100 / t / 10 }'
}

echo "stopped, disc loaded: $(measure) % of one core"
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $NF}')
xdotool mousemove --sync $((x + 1 + 518)) $((y + 1 + 376)) click 1  # Play
sleep 1
echo "playing:              $(measure) % of one core"
