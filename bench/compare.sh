#!/usr/bin/env bash
# The console beside the players and synthesizers that are installed, in one run: start-up,
# idle cost, the CPU of playing a WAV and a MIDI file (the player's and the sound server's for
# it), memory while the MIDI deck plays, and how soon sound starts and the end is noticed.
#
#   bench/compare.sh BUILD_DIR
#
# Installs nothing: a peer that is missing is left out of its row. Needs pulseaudio (a daemon of
# its own with a null sink is started here, at SERVER_RATE) and Xvfb for the window rows.
# Settings: RUNS (5) alternating runs per row, of which the median is printed; OFFLINE_RUNS (RUNS,
# at least 9) those of the unpaced rows; MUSIC_SECONDS (60) the length of the WAV and MIDI
# files; IDLE_SECONDS (10) the idle measure.
set -uo pipefail
build=$(cd "${1:?give the build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
offline_runs=${OFFLINE_RUNS:-$((runs > 9 ? runs : 9))}
music=${MUSIC_SECONDS:-60}
idle=${IDLE_SECONDS:-10}
rate=${SERVER_RATE:-44100}
mci="$build/tools/kelvox-mci/kelvox-mci"
for tool in "$mci" "$build/kelvox"; do
  [ -x "$tool" ] || { echo "build $tool first (ninja -C $build)" >&2; exit 1; }
done
command -v pulseaudio > /dev/null || { echo "pulseaudio is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/kelvox-compare-XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2> /dev/null
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2> /dev/null
  sleep 0.2
  rm -rf "$work"
}
trap cleanup EXIT

# Everything below runs with a home, settings and runtime folder of its own.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/pulse" "$XDG_CONFIG_HOME/kelvox" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The server runs at one rate: a stream at another rate is resampled by the server.
printf 'default-sample-rate = %s\nalternate-sample-rate = %s\n' "$rate" "$rate" > "$XDG_CONFIG_HOME/pulse/daemon.conf"
echo "default_driver=pulse" > "$HOME/.libao"  # TiMidity's output
pulseaudio -D -n --exit-idle-time=-1 --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=bench rate=$rate" 2> /dev/null
for _ in $(seq 50); do server_pid=$(pgrep -u "$(id -u)" -n -x pulseaudio) && pactl info > /dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink bench
export SDL_AUDIODRIVER=pulseaudio
# A session bus of its own, as a desktop has one: without any, every Qt program (the bare window
# too) asks libdbus to launch one on its first look for the accessibility bus, a fork and exec
# that would be measured as start-up.
if command -v dbus-daemon > /dev/null; then
  read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
  export DBUS_SESSION_BUS_ADDRESS
fi

# ---- media ----------------------------------------------------------------------------------
python3 "$here/peers/make_media.py" "$work" "$music" "$rate"
wav=$work/music.wav
mid=$work/music.mid
soundfont=/usr/share/sounds/sf2/default-GM.sf2
[ -e "$soundfont" ] || soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2

# ---- measuring ----------------------------------------------------------------------------
clk=$(getconf CLK_TCK)
# The server's CPU seconds so far, to the nanosecond: its threads' run time as the scheduler
# counts it (its clock ticks, 10 ms each, are too coarse for the few tens of milliseconds a
# stream costs it).
server_cpu() { cat "/proc/$server_pid"/task/*/schedstat | awk '{s += $1} END {printf "%.6f", s / 1e9}'; }
# run NAME CMD...: one run; appends "cpu server_cpu peak_kb wall" to $work/NAME.
run() {
  local name=$1
  shift
  local before after
  before=$(server_cpu)
  /usr/bin/time -o "$work/time.out" -f "%U %S %M %e" "$@" > /dev/null 2>&1
  after=$(server_cpu)
  read -r user sys peak wall < "$work/time.out"
  echo "$(echo "$user + $sys" | bc -l) $(echo "$after - $before" | bc -l) $peak $wall" >> "$work/$name"
}
# median NAME COLUMN
median() {
  [ -s "$work/$1" ] || { echo "-"; return; }
  awk -v c="$2" '{print $c}' "$work/$1" | sort -g | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.6g", m}'
}
ratio() { [ "$1" = "-" ] || [ "$2" = "-" ] && { echo "-"; return; }; echo "$1 $2" | awk '{ if ($2 > 0) printf "%.2fx", $1 / $2; else print "-" }'; }
# above A B: how far A lies above B, in seconds and per cent of B.
above() { echo "$1 $2" | awk '{printf "%+.3f s (%+.1f %%)", $1 - $2, 100 * ($1 - $2) / $2}'; }
has() { command -v "$1" > /dev/null; }

# console_origin PID: the upper-left corner "X Y" of that console's window once it shows, or
# nothing when it does not show within 20 s.
console_origin() {
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$1" --name '^Sound Player$' | head -1)
  [ -n "$window" ] || return 0
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}

echo "machine: $(nproc) cores; server: PulseAudio null sink at $rate Hz; $runs alternating runs, medians"
echo "soundfont: $(readlink -f "$soundfont")"

# ---- start-up, idle ---------------------------------------------------------------------------
if has Xvfb && [ -x "$build/bench_watch_window" ]; then
  for d in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$d" ] || break; done
  Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$d"
  sleep 1
  for i in $(seq "$runs"); do
    "$build/bench_watch_window" --idle "$idle" -- "$build/kelvox" >> "$work/kelvox.window"
    "$build/bench_watch_window" --idle "$idle" -- "$build/bench_bare_window" >> "$work/bare.window"
    has audacious && "$build/bench_watch_window" -- audacious >> "$work/audacious.window" 2> /dev/null
    # Start-up alone is quick to measure and noisy (a run moves by several milliseconds where
    # the two programs differ by one or two, and medians of 30 runs each, taken minutes apart on
    # the same builds, put the ratio anywhere from 1.01x to 1.07x): thirty times as many of it.
    for j in $(seq 29); do
      "$build/bench_watch_window" -- "$build/kelvox" >> "$work/kelvox.start"
      "$build/bench_watch_window" -- "$build/bench_bare_window" >> "$work/bare.start"
    done
  done
  for f in kelvox bare audacious; do
    [ -s "$work/$f.window" ] && sed 's/[a-z_]*=//g' "$work/$f.window" > "$work/$f.win"
    cat "$work/$f.window" "$work/$f.start" 2> /dev/null | sed 's/[a-z_]*=//g' > "$work/$f.map"
  done
  k=$(median kelvox.map 1) b=$(median bare.map 1) a=$(median audacious.map 1)
  echo "start-up, exec to window mapped ($(wc -l < "$work/kelvox.map") runs each): console $k ms; bare Qt $b ms ($(ratio "$k" "$b"); goal <= 1.05x); Audacious $a ms"
  k=$(median kelvox.win 2) b=$(median bare.win 2)
  echo "idle, all panels, CPU: console $k %; bare Qt $b %  (goal <= 0.02 %)"
  k=$(median kelvox.win 3) b=$(median bare.win 3)
  echo "idle, all panels, memory: console $k kB; bare Qt $b kB ($(ratio "$k" "$b"); goal <= 1.10x)"
else
  echo "start-up and idle: Xvfb or bench_watch_window missing (ninja -C $build bench_watch_window bench_bare_window)"
fi

# ---- a WAV ------------------------------------------------------------------------------------
for i in $(seq "$runs"); do
  run wav.kelvox "$mci" "open \"$wav\" type waveaudio alias a" "play a wait" "close a"
  has paplay && run wav.paplay paplay "$wav"
  has sox && sox -h 2>&1 | grep -q pulseaudio && run wav.sox sox -q "$wav" -t pulseaudio default
  has audacious && run wav.audacious audacious -H -q "$wav"
done
line="playing a ${music} s WAV, CPU s of player + server:"
for p in kelvox paplay sox audacious; do
  [ -s "$work/wav.$p" ] && line="$line $p $(median "wav.$p" 1) + $(median "wav.$p" 2);"
done
echo "$line"
echo "  console/Audacious: player $(ratio "$(median wav.kelvox 1)" "$(median wav.audacious 1)"), server $(ratio "$(median wav.kelvox 2)" "$(median wav.audacious 2)") (goal each <= 1x)"
echo "  console/sox player $(ratio "$(median wav.kelvox 1)" "$(median wav.sox 1)") (goal <= 1x); console/paplay server $(ratio "$(median wav.kelvox 2)" "$(median wav.paplay 2)") (goal <= 2x)"

# ---- a MIDI file ------------------------------------------------------------------------------
for i in $(seq "$runs"); do
  run mid.kelvox "$mci" "open \"$mid\" type sequencer alias m" "play m wait" "close m"
  has timidity && run mid.timidity timidity -OO "$mid"
  has fluidsynth && run mid.fluidsynth fluidsynth -ni -q -a pulseaudio "$soundfont" "$mid"
done
line="playing a ${music} s MIDI file, CPU s of player + server:"
for p in kelvox timidity fluidsynth; do
  [ -s "$work/mid.$p" ] && line="$line $p $(median "mid.$p" 1) + $(median "mid.$p" 2);"
done
echo "$line"
echo "  console/TiMidity: player $(ratio "$(median mid.kelvox 1)" "$(median mid.timidity 1)"), server $(ratio "$(median mid.kelvox 2)" "$(median mid.timidity 2)") (goal each <= 1x)"
line="memory while the MIDI file plays (peak kB):"
for p in kelvox timidity fluidsynth; do
  [ -s "$work/mid.$p" ] && line="$line $p $(median "mid.$p" 3);"
done
echo "$line"
echo "  console/TiMidity: $(ratio "$(median mid.kelvox 3)" "$(median mid.timidity 3)") (goal <= 1.3x)"
# The fixed cost alone: a short file of the same instruments, played for its 2 s.
mkdir -p "$work/short"
python3 "$here/peers/make_media.py" "$work/short" 2 "$rate"
for i in $(seq "$runs"); do
  run short.kelvox "$mci" "open \"$work/short/music.mid\" type sequencer alias m" "play m wait" "close m"
  has timidity && run short.timidity timidity -OO "$work/short/music.mid"
done
echo "memory while a 2 s MIDI file plays (peak kB): kelvox $(median short.kelvox 3); timidity $(median short.timidity 3)"
echo "  console/TiMidity: $(ratio "$(median short.kelvox 3)" "$(median short.timidity 3)") (goal <= 1.3x)"

# ---- the CD player, a wave deck and the MIDI deck at once -------------------------------------
# Through the console's drivers (kelvox-mci): a disc image of the WAV's sound, the WAV, the MIDI
# file, played together for the length of the music.
if has sox; then
  sox "$wav" -t raw -e signed -b 16 -L "$work/disc.bin"
  printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' > "$work/disc.cue"
  printf '[Devices]\nCD=%s\n' "$work/disc.cue" > "$XDG_CONFIG_HOME/kelvox/kelvox.ini"
  for i in $(seq "$runs"); do
    run all.kelvox "$mci" "open cdaudio" "set cdaudio time format tmsf" "play cdaudio from 1" \
      "open \"$wav\" type waveaudio alias a" "play a" "open \"$mid\" type sequencer alias m" "play m" \
      "sleep $((music * 1000))" "close all"
  done
  echo "CD, wave deck and MIDI deck at once for ${music} s (kelvox-mci): CPU s of player + server: $(median all.kelvox 1) + $(median all.kelvox 2); peak memory $(median all.kelvox 3) kB"
  # The same in the real console: the WAV and the MIDI file given on its command line (the WAV,
  # first, plays at once), then the MIDI deck's Play and the CD panel's Play clicked; measured
  # over the music's length but its first and last seconds.
  if [ -n "$xvfb_pid" ] && has xdotool; then
    span=$((music > 14 ? music - 6 : music / 2))
    for i in $(seq "$runs"); do
      "$build/kelvox" "$wav" "$mid" > /dev/null 2>&1 &
      console=$!
      read -r x y <<< "$(console_origin "$console")"
      if [ -n "$x" ]; then
        sleep 0.5
        xdotool mousemove --sync $((x + 1 + 412)) $((y + 1 + 142)) click 1  # MIDI deck: Play
        xdotool mousemove --sync $((x + 1 + 518)) $((y + 1 + 376)) click 1  # CD panel: Play
        sleep 2
        before=$(awk '{print $14 + $15}' "/proc/$console/stat") server_before=$(server_cpu)
        sleep "$span"
        after=$(awk '{print $14 + $15}' "/proc/$console/stat") server_after=$(server_cpu)
        echo "$(echo "($after - $before) / $clk" | bc -l) $(echo "$server_after - $server_before" | bc -l) $(awk '/VmHWM/ {print $2}' "/proc/$console/status")" >> "$work/console.all"
      fi
      kill "$console" 2> /dev/null
      wait "$console" 2> /dev/null
    done
    echo "CD, wave deck and MIDI deck at once in the console, ${span} s: CPU s of the console + server: $(median console.all 1) + $(median console.all 2); peak memory $(median console.all 3) kB"
    # One CD track alone in the console (the CD panel's Play), beside players of the same sound
    # as a WAV: CPU as a share of one core, the console's over the span, a peer's over its run.
    for i in $(seq "$runs"); do
      "$build/kelvox" > /dev/null 2>&1 &
      console=$!
      read -r x y <<< "$(console_origin "$console")"
      if [ -n "$x" ]; then
        sleep 0.5
        xdotool mousemove --sync $((x + 1 + 518)) $((y + 1 + 376)) click 1  # CD panel: Play
        sleep 2
        before=$(awk '{print $14 + $15}' "/proc/$console/stat") server_before=$(server_cpu)
        sleep "$span"
        after=$(awk '{print $14 + $15}' "/proc/$console/stat") server_after=$(server_cpu)
        echo "$(echo "($after - $before) * 100 / $clk / $span" | bc -l) $(echo "($server_after - $server_before) * 100 / $span" | bc -l)" >> "$work/console.cd"
      fi
      kill "$console" 2> /dev/null
      wait "$console" 2> /dev/null
    done
    for p in paplay sox audacious; do
      [ -s "$work/wav.$p" ] && awk -v n="$music" '{print $1 * 100 / n, $2 * 100 / n}' "$work/wav.$p" > "$work/wav.$p.share"
    done
    line="one CD track playing, % of a core of player + server: console $(median console.cd 1) + $(median console.cd 2);"
    for p in paplay sox audacious; do
      [ -s "$work/wav.$p.share" ] && line="$line $p (the WAV) $(median "wav.$p.share" 1) + $(median "wav.$p.share" 2);"
    done
    echo "$line"
    for p in audacious sox; do
      [ -s "$work/wav.$p.share" ] &&
        echo "  console/$p: player $(ratio "$(median console.cd 1)" "$(median "wav.$p.share" 1)"), server $(ratio "$(median console.cd 2)" "$(median "wav.$p.share" 2)")"
    done
  fi
  rm -f "$XDG_CONFIG_HOME/kelvox/kelvox.ini"
fi

# ---- a long WAV beside a short one, and the MIDI file rendered offline ---------------------------
# Unpaced: SDL's disk driver without its real-time delay, into /dev/null, so that the figures
# are the decoding, resampling, synthesis and mixing alone. The driver has no rate of its own:
# it is asked for the rate the peers render at, as a sound server at that rate would be.
# These rows are a few seconds a run, and now and then a run that synthesizes takes a third
# longer than the others (a twenty-line program on the same synthesizer library does too): they
# get more runs than the rest, so that the median stands for the usual run.
if has sox; then
  sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 10 sine 440 sine 660
  sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 600 sine 440 sine 660
fi
unpaced=(env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0 SDL_AUDIO_FREQUENCY="$rate")
# The MIDI file rendered unpaced by the console, and by the synthesizer's floor program.
render_console=("${unpaced[@]}" "$mci" "open \"$mid\" type sequencer alias m" "play m wait" "close m")
render_floor=("$build/bench_synth_floor" "$soundfont" "$mid" "$rate")
for i in $(seq "$offline_runs"); do
  if [ -s "$work/long.wav" ]; then
    run wav10.kelvox "${unpaced[@]}" "$mci" "open \"$work/short.wav\" type waveaudio alias a" "play a wait" "close a"
    run wav600.kelvox "${unpaced[@]}" "$mci" "open \"$work/long.wav\" type waveaudio alias a" "play a wait" "close a"
  fi
  run render.kelvox "${render_console[@]}"
  has timidity && run render.timidity timidity -Ow -o "$work/render.wav" "$mid"
  has fluidsynth && run render.fluidsynth fluidsynth -ni -q -r "$rate" -F "$work/render.wav" "$soundfont" "$mid"
  [ -x "$build/bench_synth_floor" ] && run render.floor "${render_floor[@]}"
done
if [ -s "$work/wav600.kelvox" ]; then
  c10=$(median wav10.kelvox 1) c600=$(median wav600.kelvox 1)
  per=$(echo "$c10 $c600" | awk '{printf "%.5f", ($2 - $1) / 590}')
  fixed=$(echo "$c10 $per" | awk '{printf "%.3f", $1 - 10 * $2}')
  echo "a 600 s WAV vs a 10 s one (unpaced): CPU $c600 s vs $c10 s = $per CPU-s per s of sound + $fixed s; peak memory $(median wav600.kelvox 3) kB vs $(median wav10.kelvox 3) kB (goal: linear, flat)"
fi
line="offline MIDI render of the ${music} s file ($offline_runs alternating runs), CPU s:"
for p in kelvox timidity fluidsynth; do
  [ -s "$work/render.$p" ] && line="$line $p $(median "render.$p" 1);"
done
echo "$line"
echo "  console/TiMidity $(ratio "$(median render.kelvox 1)" "$(median render.timidity 1)"), console/fluidsynth $(ratio "$(median render.kelvox 1)" "$(median render.fluidsynth 1)") (goal <= 0.75x)"
# The synthesizer library's own cost, on the console's settings (bench/peers/synth_floor.cpp):
# what no program rendering with it goes below, and what the console adds above it.
if [ -s "$work/render.floor" ]; then
  k=$(median render.kelvox 1) f=$(median render.floor 1)
  echo "  the synthesizer's floor (a twenty-line program on the library): $f s, $(ratio "$f" "$(median render.fluidsynth 1)") of fluidsynth's; the console above it: $(above "$k" "$f")"
  # The cores of a virtual machine may differ by a third in speed, and a render's CPU time
  # with them as its threads land on one or the other: the console and the floor once more,
  # both held to the same core, for what the console adds above the library wherever it runs.
  if has taskset; then
    core=$(($(nproc) - 1))
    for i in $(seq "$offline_runs"); do
      run render.kelvox.pinned taskset -c "$core" "${render_console[@]}"
      run render.floor.pinned taskset -c "$core" "${render_floor[@]}"
    done
    k=$(median render.kelvox.pinned 1) f=$(median render.floor.pinned 1)
    echo "  both held to core $core: console $k s, floor $f s; the console above it: $(above "$k" "$f")"
  fi
fi

# ---- one full repaint of the face --------------------------------------------------------------
# The headless backend's frame, at the display's 32 and 8 bits: CPU time, so that the other
# programs on the machine count less than in a wall-clock figure.
if [ -x "$build/bench_shell" ]; then
  "$build/bench_shell" --benchmark_filter=FullRepaint --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2> /dev/null > "$work/repaint.json"
  python3 - "$work/repaint.json" << 'EOF'
import json, sys
goal = {'32': 1.0, '8': 3.0}
for b in json.load(open(sys.argv[1])).get('benchmarks', []):
    if b.get('aggregate_name') != 'median':
        continue
    bits = b['run_name'].split('/')[1]
    scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[b.get('time_unit', 'ns')]
    print('one full repaint of the face at %s bits: %.3f ms CPU (goal <= %g ms)' % (bits, b['cpu_time'] * scale, goal.get(bits, 0)))
EOF
else
  echo "full repaint: bench_shell missing (ninja -C $build bench_shell)"
fi

# ---- sound at once, end noticed at once ---------------------------------------------------------
if [ -x "$build/bench_play_timing" ] && has parec; then
  "$build/bench_play_timing" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_format=json 2> /dev/null > "$work/timing.json"
  python3 - "$work/timing.json" << 'EOF'
import json, re, sys
names = {'BM_PlayToSound/midi:0': 'WAV: play to sound', 'BM_PlayToSound/midi:1': 'MIDI: play to sound',
         'BM_EndToNotice/midi:0/wait:0': 'WAV: end to notice', 'BM_EndToNotice/midi:0/wait:1': 'WAV: end to wait returning',
         'BM_EndToNotice/midi:1/wait:0': 'MIDI: end to notice', 'BM_EndToNotice/midi:1/wait:1': 'MIDI: end to wait returning'}
for b in json.load(open(sys.argv[1])).get('benchmarks', []):
    if b.get('aggregate_name') != 'median':
        continue
    name = re.sub(r'/iterations:\d+|/manual_time|_median', '', b['name'])
    value = b.get('late_ms', b['real_time'])
    print('  %s: %.1f ms%s' % (names.get(name, name), value, ' (signed: early is negative)' if 'late_ms' in b else ''))
EOF
  echo "  (goal: play to sound <= 30 ms; end of range to notice and to wait <= 50 ms)"
else
  echo "play to sound: bench_play_timing or parec missing (ninja -C $build bench_play_timing)"
fi
