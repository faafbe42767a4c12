# Alt+F4 closes the console.
# ---- Alt+F4 ----------------------------------------------------------------------------------------
check "the console starts again" start_console "$work/second"
if [ -n "${window:-}" ]; then
  sleep 1
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+F4
  check "Alt+F4 ends the console" wait_for_end
  check "with exit code 0" test "${code:-x}" = 0
  check "and writes its settings" test -s "$work/second/kelvox/kelvox.ini"
fi

