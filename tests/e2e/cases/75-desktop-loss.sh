# When the desktop fails under the console: the X server ends while deck 2 records, or a
# window manager's "force quit" cuts the console's connection while deck 2 holds a stopped,
# unsaved take. Both end like a logout: the take stays in the cache and the next start offers
# it. And a sound server without any output device makes play fail with an MCI error, never a
# crash.
# ---- the display goes away -----------------------------------------------------------------------
loss_dir=$work/display-loss
mkdir -p "$loss_dir/settings" "$loss_dir/cache"
python3 -c '
import array, math, sys
a = array.array("f")
for i in range(48000 * 10):
    s = 0.5 * math.sin(2 * math.pi * 440 * i / 48000)
    a.extend((s, s))
open(sys.argv[1], "wb").write(a.tobytes())
' "$loss_dir/input.raw"

main_display=$DISPLAY
# start_recording_console: the console on $DISPLAY with SDL's disk input, in the loss folders.
start_recording_console() {
  XDG_CONFIG_HOME=$loss_dir/settings XDG_CACHE_HOME=$loss_dir/cache SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILEIN=$loss_dir/input.raw SDL_DISKAUDIOFILE=/dev/null QT_QPA_PLATFORM=xcb \
    "$kelvox" >>"$work/console-loss.log" 2>&1 &
  console=$!
}
# record_on_deck2 <stop>: "&New...", the Attribute dialog's OK, the record button; with <stop>
# "stop" the record button again after a moment.
record_on_deck2() {
  menu_item 210 200 n
  focus_dialog '^Attribute$' 0.3 || return 1
  xdotool key Return
  sleep 0.5
  xdotool mousemove --sync "$(screen_x 385)" "$(screen_y 256)" click 1
  sleep 1.5
  [ "$1" = stop ] && xdotool mousemove --sync "$(screen_x 385)" "$(screen_y 256)" click 1 && sleep 0.5
  return 0
}
# offered_and_declined <description>: the next start asks about the unsaved take; "No" is
# answered (the take goes), and the console is closed.
offered_and_declined() {
  start_recording_console
  check "$1" focus_dialog '^Unsaved recording$' 1
  xdotool key n
  await_console && sleep 1 && close_console "the console closes after the offer"
  [ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
  console=
}
working_files() { ls "$loss_dir/cache/kelvox/"recording-*.wav 2>/dev/null | wc -l; }

# The X server ends while deck 2 records.
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$work/display-2" 2>>"$work/xvfb.log" &
second_xvfb=$!
for _ in $(seq 100); do [ -s "$work/display-2" ] && break; sleep 0.1; done
if [ -s "$work/display-2" ]; then
  export DISPLAY=:$(cat "$work/display-2")
  start_recording_console
  if await_console; then
    sleep 1
    record_on_deck2 run
    check "deck 2 records on the second display" test "$(working_files)" = 1
    kill "$second_xvfb"
    wait "$second_xvfb" 2>/dev/null
    check "the console ends when its X server does" wait_for_end
    check "in order, as at a logout (exit code 0, not a crash)" test "${code:-x}" = 0
    check "the take stays in the cache" test "$(working_files)" = 1
    check "and the settings are written" grep -q '^WaveOn=YES' "$loss_dir/settings/kelvox/kelvox.ini"
  else
    check "the console starts on a second display" false
    kill "$second_xvfb" 2>/dev/null
  fi
  export DISPLAY=$main_display
  offered_and_declined "the next start offers the take recorded when the X server ended"
else
  check "a second X server starts" false
fi

# A "force quit" cuts the console's connection while deck 2 holds a stopped, unsaved take.
rm -f "$loss_dir/settings/kelvox/kelvox.ini"
start_recording_console
if await_console; then
  sleep 1
  record_on_deck2 stop
  xdotool windowkill "$window"
  check "the console ends when its connection is cut" wait_for_end
  check "in order (exit code 0)" test "${code:-x}" = 0
  check "the stopped take stays in the cache" test "$(working_files)" -ge 1
  offered_and_declined "the next start offers the stopped take"
fi

# ---- a sound server without output ---------------------------------------------------------------
if command -v pulseaudio >/dev/null; then
  pa_dir=$work/pulse
  mkdir -p "$pa_dir"
  HOME=$pa_dir XDG_RUNTIME_DIR=$pa_dir pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no -L "module-native-protocol-unix socket=$pa_dir/native auth-anonymous=1" \
    >"$pa_dir/log" 2>&1 &
  pulse=$!
  for _ in $(seq 50); do [ -S "$pa_dir/native" ] && break; sleep 0.1; done
  sox -n -r 48000 -c 2 -b 16 "$pa_dir/tone.wav" synth 0.5 sine 440 2>/dev/null
  mci=$build/tools/kelvox-mci/kelvox-mci
  PULSE_SERVER=unix:$pa_dir/native HOME=$pa_dir XDG_CONFIG_HOME=$pa_dir timeout 20 "$mci" \
    "open \"$pa_dir/tone.wav\" alias t" 'play t wait' 'close t' >"$pa_dir/mci.log" 2>&1
  mci_code=$?
  check "kelvox-mci play on a server without output ends by itself (no crash, no hang)" \
    test "$mci_code" -eq 1
  check "and play fails with the MCI error for no output" grep -q '^! 326 ' "$pa_dir/mci.log"
  kill "$pulse" 2>/dev/null
  wait "$pulse" 2>/dev/null
fi
