# Start-up, the window, pressing a button, the close button.
# ---- start-up, window, pressing a button, the close button ------------------------------------
check "the console starts and shows its window" start_console "$work/first"
if [ -n "${window:-}" ]; then
  sleep 1  # let it paint
  check "the window is 579 x 402" test "$(geometry Width)x$(geometry Height)" = "579x402"
  check "the window is centred on the screen" \
    test "$(geometry 'Absolute upper-left X'),$(geometry 'Absolute upper-left Y')" = "350,311"
  check "the window class is Kelvox" bash -c "xprop -id $window WM_CLASS | grep -q '\"Kelvox\"'"
  if command -v import >/dev/null; then
    import -window root "$build/e2e-console.png" 2>/dev/null
    # The minimize button (client 17..36, 13..26) shows its pressed face while the button is
    # held over it, its raised face again when the pointer leaves; letting go outside sends
    # nothing, so the console stays.
    raised=$(face_at 17 13 19 13)
    xdotool mousemove --sync "$(screen_x 26)" "$(screen_y 19)" mousedown 1
    sleep 0.5
    pressed=$(face_at 17 13 19 13)
    xdotool mousemove --sync "$(screen_x 200)" "$(screen_y 150)"
    sleep 0.5
    left=$(face_at 17 13 19 13)
    xdotool mouseup 1
    sleep 0.3
    check "a held button shows its pressed face" test "$raised" != "$pressed"
    check "the face comes back when the pointer leaves" test "$raised" = "$left"
    check "letting go outside the button sends nothing" kill -0 "$console"
  fi
  # The close button (client 8..36, 375..390) sends its command: the console shuts down.
  close_console "a click on the close button ends the console"
  check "and writes its settings" test -s "$work/first/kelvox/kelvox.ini"
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=

