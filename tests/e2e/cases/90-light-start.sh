# A light start: the sound and disc libraries are loaded only when something is played, opened
# or read, so a console that just sits there carries none of them.
if readelf -d "$kelvox" 2>/dev/null | grep -q 'NEEDED.*libSDL2'; then
  echo "  (the console was built with its sound libraries linked at start: nothing to check)"
else
  check "the console starts and shows its window" start_console "$work/light"
  if [ -n "${window:-}" ]; then
    sleep 1
    loaded=$(grep -oE 'lib(SDL2|fluidsynth|sndfile|cdio|soxr|pulse)[^/ ]*\.so' "/proc/$console/maps" | sort -u | tr '\n' ' ')
    echo "  sound and disc libraries in memory at rest: ${loaded:-none}"
    check "at rest, no sound or disc library is loaded" test -z "$loaded"
    xdotool mousemove --sync "$(screen_x 22)" "$(screen_y 382)" click 1
    check "the close button still ends it" wait_for_end
  fi
  [ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
  console=
fi
