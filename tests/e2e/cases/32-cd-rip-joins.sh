# An album rip (a cue sheet and one WAV a track) played from Play on the CD panel: every track
# reaches the output whole and the next follows its last sample, with no silence between. On
# SDL's disk driver without its delay, and on a sound server of our own with a null sink, whose
# monitor is recorded.
# ---- CD player: an album rip, gapless --------------------------------------------------------
rip_home=$work/rip
mkdir -p "$rip_home/kelvox"
# 3 s of 441 Hz, 1.2667 s of 882 Hz, 1 s of 1323 Hz: tracks of whole sectors, as a rip's are.
# The first is long enough for a sound server's queue to go long while it plays and short again
# before its end, so that its join follows a change of the queue.
tone_rip "$rip_home" 225 95 75
rip_tracks="441:3 882:1.266667 1323:1"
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
  sleep 6.5  # the disc is 5.3 s long
  close_console "the console closes after the rip played ($1)"
}

SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE=$rip_home/out.raw play_rip "disk output"
check "each track of the rip reached SDL's disk driver whole, with no silence at the joins" \
  disk_joins "$rip_home/out.raw" $rip_tracks

if start_sound_server "$work/rip-pulse"; then
  SDL_AUDIODRIVER=pulseaudio play_rip "sound server"
  stop_sound_server
  check "each track of the rip reached the sound server whole, with no silence at the joins" \
    disk_joins "$work/rip-pulse/monitor.raw" $rip_tracks
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=
