# A logout (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP) end the console as its close
# button does: exit code 0 and the settings written.
# ---- signals ---------------------------------------------------------------------------------------
for sig in TERM INT HUP; do
  folder="$work/signal-$sig"
  mkdir -p "$folder"
  # Started with the three signals at their defaults: a background job of a script would
  # otherwise inherit SIGINT ignored, and the console leaves an ignored signal ignored.
  XDG_CONFIG_HOME=$folder SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb \
    env --default-signal=TERM,INT,HUP "$kelvox" >"$work/console-$sig.log" 2>&1 &
  console=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$console" --name '^Sound Player$' | head -1)
  check "the console starts (for SIG$sig)" test -n "$window"
  [ -n "$window" ] || continue
  sleep 1
  check "no settings are written before the end" test ! -e "$folder/kelvox/kelvox.ini"
  kill -s "$sig" "$console"
  check "SIG$sig ends the console" wait_for_end
  check "with exit code 0 after SIG$sig" test "${code:-x}" = 0
  check "and it writes its settings on SIG$sig" grep -q '^CDAudioOn=YES' "$folder/kelvox/kelvox.ini"
done

# With the open dialog up, nobody is there to answer it: SIGTERM still ends the console in order.
folder="$work/signal-dialog"
mkdir -p "$folder"
XDG_CONFIG_HOME=$folder SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb \
  env --default-signal=TERM "$kelvox" >"$work/console-dialog.log" 2>&1 &
console=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$console" --name '^Sound Player$' | head -1)
if [ -n "$window" ]; then
  sleep 1
  # Deck 1's menu slot (client 134..171, wave top + 39..42), then "&Open...".
  menu_item 150 200 o
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open$' | head -1)
  check "the open dialog is up" test -n "$dialog"
  kill -s TERM "$console"
  check "SIGTERM with a dialog up ends the console" wait_for_end
  check "with exit code 0, the dialog cancelled" test "${code:-x}" = 0
  check "and it writes its settings with the dialog up" grep -q '^WaveOn=YES' "$folder/kelvox/kelvox.ini"
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=
