# An album rip (a cue sheet and one WAV a track) played from Play on the CD panel: every track
# reaches the output whole and the next follows its last sample, with no silence between. On
# SDL's disk driver without its delay, and on a sound server of our own with a null sink, whose
# monitor is recorded.
# ---- CD player: an album rip, gapless --------------------------------------------------------
rip_home=$work/rip
mkdir -p "$rip_home/kelvox"
# 1.52 s of 441 Hz, 1.2667 s of 882 Hz, 1 s of 1323 Hz: tracks of whole sectors, as a rip's are.
tone_rip "$rip_home" 114 95 75
rip_tracks="441:1.52 882:1.266667 1323:1"
printf '[Devices]\nCD=%s\n' "$rip_home/album.cue" >"$rip_home/kelvox/kelvox.ini"

# play_rip <description of the output>: starts the console in the environment given before the
# call, clicks Play on the CD panel, lets the disc play out and closes the console.
play_rip() {
  XDG_CONFIG_HOME=$rip_home QT_QPA_PLATFORM=xcb "$kelvox" >"$work/console-rip.log" 2>&1 &
  console=$!
  if ! await_console; then
    check "the console starts with an album rip ($1)" false
    return
  fi
  sleep 1
  xdotool mousemove --sync "$(screen_x 518)" "$(screen_y $((270 + 106)))" click 1
  sleep 5  # the disc is 3.8 s long
  close_console "the console closes after the rip played ($1)"
}

SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE=$rip_home/out.raw play_rip "disk output"
check "each track of the rip reached SDL's disk driver whole, with no silence at the joins" \
  disk_joins "$rip_home/out.raw" $rip_tracks

if command -v pulseaudio >/dev/null && command -v parec >/dev/null; then
  pa_dir=$work/rip-pulse
  mkdir -p "$pa_dir/pulse"
  # One rate for the server, as its sink's: a server that may switch rates starts its monitor
  # only with the first stream, late.
  printf 'default-sample-rate = 48000\nalternate-sample-rate = 48000\n' >"$pa_dir/pulse/daemon.conf"
  # The sink first: the server takes clients once its socket is there.
  HOME=$pa_dir XDG_CONFIG_HOME=$pa_dir XDG_RUNTIME_DIR=$pa_dir pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=rip rate=48000" \
    -L "module-native-protocol-unix socket=$pa_dir/native auth-anonymous=1" >"$pa_dir/log" 2>&1 &
  rip_pulse=$!
  for _ in $(seq 50); do [ -S "$pa_dir/native" ] && break; sleep 0.1; done
  PULSE_SERVER=unix:$pa_dir/native parec --raw --format=float32le --channels=2 --rate=48000 \
    --latency-msec=20 -d rip.monitor >"$rip_home/monitor.raw" 2>/dev/null &
  recorder=$!
  # The recording runs before the console plays.
  for _ in $(seq 50); do
    [ -n "$(PULSE_SERVER=unix:$pa_dir/native pactl list source-outputs short 2>/dev/null)" ] && break
    sleep 0.1
  done
  sleep 0.5
  PULSE_SERVER=unix:$pa_dir/native SDL_AUDIODRIVER=pulseaudio play_rip "sound server"
  kill "$recorder" 2>/dev/null
  wait "$recorder" 2>/dev/null
  check "each track of the rip reached the sound server whole, with no silence at the joins" \
    disk_joins "$rip_home/monitor.raw" $rip_tracks
  kill "$rip_pulse" 2>/dev/null
  wait "$rip_pulse" 2>/dev/null
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=
