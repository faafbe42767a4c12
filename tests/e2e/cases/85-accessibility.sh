# The face as a screen reader and a keyboard user meet it: on a private session bus with the
# accessibility bus running (its address on the root window, the screen reader switched on),
# the tree holds the 44 named buttons, the CD digits read as text, Tab reaches every button,
# Space on "CD: Play" plays the disc, and a change a sighted person would notice is announced.
atspi_python=python3
[ -x /usr/bin/python3 ] && atspi_python=/usr/bin/python3
bus_launcher=
for b in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$b" ] && bus_launcher=$b && break
done
if [ -z "$bus_launcher" ] || ! command -v dbus-daemon >/dev/null || ! command -v gdbus >/dev/null ||
  ! "$atspi_python" -c 'import pyatspi' 2>/dev/null; then
  echo "skipped: the screen reader's view needs at-spi2-core, python3-pyatspi, dbus-daemon and gdbus (scripts/install-deps.sh)"
else
  a11y=$work/a11y
  mkdir -p "$a11y/cfg/kelvox"
  tone_disc "$a11y" 3 2
  printf '[Devices]\nCD=%s/disc.cue\n' "$a11y" >"$a11y/cfg/kelvox/kelvox.ini"
  read -r DBUS_SESSION_BUS_ADDRESS a11y_bus_pid < <(dbus-daemon --session --fork \
    --print-address=1 --print-pid=1 | paste -s -d ' ')
  export DBUS_SESSION_BUS_ADDRESS
  "$bus_launcher" --launch-immediately --a11y=1 --screen-reader=1 >"$work/a11y-bus.log" 2>&1 &
  a11y_launcher=$!
  for _ in $(seq 50); do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.1
  done
  for property in IsEnabled ScreenReaderEnabled; do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
      --method org.freedesktop.DBus.Properties.Set org.a11y.Status "$property" '<true>' >/dev/null 2>&1
  done
  XDG_CONFIG_HOME=$a11y/cfg SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$a11y/out.raw QT_QPA_PLATFORM=xcb \
    "$kelvox" >"$work/console-a11y.log" 2>&1 &
  console=$!
  check "the console starts with the screen reader on" await_console
  # As a desktop session does: the bus's address on the root window, where this launcher leaves
  # it to the session (set once a client holds the display, which the X server keeps while one does).
  a11y_address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress 2>/dev/null | sed -n "s/^('\(.*\)',)$/\1/p")
  xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: ||
    xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$a11y_address"
  check "the accessibility bus's address is on the root window" bash -c "xprop -root AT_SPI_BUS | grep -q unix:"
  sleep 1
  xdotool windowfocus --sync "$window" 2>/dev/null
  "$atspi_python" "$here/lib/atspi_face.py" buttons >"$a11y/buttons" 2>"$a11y/buttons.err"
  named() { grep -c -v '^[^	]*		' "$a11y/buttons"; }
  check "the tree holds 56 named buttons: the face's 44 and the hot spots' 12" test "$(named)" = 56
  check "their names are unique" test "$(cut -f2 "$a11y/buttons" | sort -u | wc -l)" = 56
  check "a panel switch is a switch that is on" grep -q $'^check box\tCD panel on\t.*checked' "$a11y/buttons"
  check "CD: Play is a push button" grep -q $'^push button\tCD: Play\t' "$a11y/buttons"
  check "the CD digits read as text" bash -c "'$atspi_python' '$here/lib/atspi_face.py' text Track | grep -qx 'Track 1, 0:00'"
  # Tab from the first button round the face and back: every button is met once.
  "$atspi_python" "$here/lib/atspi_face.py" walk 56 "$a11y/walk" 2>"$a11y/walk.err"
  check "Tab reaches every button" test "$(sort -u "$a11y/walk" | grep -c .)" = 56
  check "and comes round to the first" test "$(tail -1 "$a11y/walk")" = Minimize
  # Back from the first button (Minimize) to CD: Play, the last but one, then Space.
  xdotool key shift+Tab shift+Tab
  sleep 0.3
  xdotool key space
  sleep 2
  check "Space on CD: Play plays the disc's first track" disk_tones "$a11y/out.raw" 0.3 1.5 441
  check "the digits say so" bash -c "'$atspi_python' '$here/lib/atspi_face.py' text Track | grep -q '^Track 1, 0:0[1-9]'"
  check "the play lamp reads as text" bash -c "'$atspi_python' '$here/lib/atspi_face.py' text 'CD: ' | grep -qx 'CD: playing'"
  "$atspi_python" "$here/lib/atspi_face.py" press "CD: Stop"
  sleep 0.5
  check "the tool's press action stops it" bash -c "'$atspi_python' '$here/lib/atspi_face.py' text 'CD: ' | grep -qx 'CD: stopped'"
  # What a screen reader hears on its own: the disc starting, and the next track once, not
  # every second.
  "$atspi_python" "$here/lib/atspi_face.py" listen 4.5 "CD: Play" >"$a11y/heard" 2>"$a11y/heard.err"
  check "starting the disc is announced" grep -qx 'CD: playing' "$a11y/heard"
  check "so is the next track, once" test "$(grep -c '^Track 2, ' "$a11y/heard")" = 1
  check "and nothing more" test "$(grep -c . "$a11y/heard")" -le 3
  xdotool key alt+F4
  check "Alt+F4 closes the console" wait_for_end
  check "with exit code 0" test "${code:-x}" = 0
  kill "$a11y_launcher" "$a11y_bus_pid" 2>/dev/null
  wait "$a11y_launcher" 2>/dev/null
  unset DBUS_SESSION_BUS_ADDRESS
fi
