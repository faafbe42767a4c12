# The CD player on a disc image named in the settings: Play sends the track's sound to SDL's
# disk driver in real time, and the digits count.
# ---- CD player -----------------------------------------------------------------------------------
cd_home=$work/cd
mkdir -p "$cd_home/kelvox"
# Track 1: 4 s of a 441 Hz tone, track 2: 2 s of 882 Hz.
tone_disc "$cd_home" 4 2
printf '[Devices]\nCD=%s\n' "$cd_home/disc.cue" >"$cd_home/kelvox/kelvox.ini"

XDG_CONFIG_HOME=$cd_home SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$cd_home/out.raw QT_QPA_PLATFORM=xcb \
  "$kelvox" >"$work/console-cd.log" 2>&1 &
console=$!
check "the console starts with a disc image" await_console
if [ -n "$window" ] && command -v import >/dev/null; then
  sleep 1
  cd_top=270  # below the mixer, MIDI and wave panels
  digits() { face_at 62 $((cd_top + 47)) 141 23; }
  stopped=$(digits)
  xdotool mousemove --sync "$(screen_x 518)" "$(screen_y $((cd_top + 106)))" click 1
  sleep 1.6
  first=$(digits)
  sleep 1
  second=$(digits)
  import -window "$window" "$build/e2e-cd.png" 2>/dev/null
  check "the digits count while the disc plays" test "$stopped" != "$first" -a "$first" != "$second"
  sleep 3.5  # into track 2, to the end of the disc
  # The Play button was the last one clicked: Alt+F4 still closes the console.
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+F4
  check "Alt+F4 after a click on a panel button ends the console" wait_for_end
  check "with exit code 0" test "${code:-x}" = 0
  # What reached the sound card: the first track's tone, then the second's, in real time.
  check "the tracks' tones reached SDL's disk driver" \
    disk_tones "$cd_home/out.raw" 0.5 3 441 4.5 5.5 882
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=
