# Under a headless Wayland compositor, the console runs as a native Wayland client: a file it
# cannot play on its command line brings up the "MCI Error" box, which belongs to the console
# (the compositor is told the console is its parent), and SIGTERM with the box up ends the
# console in order, its settings written.
wayland=$work/wayland
mkdir -p "$wayland/run" "$wayland/cfg"
chmod 700 "$wayland/run"
qt_wayland=$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-generic.so' 2>/dev/null | head -1)
if command -v weston >/dev/null && [ -n "$qt_wayland" ]; then
  XDG_RUNTIME_DIR=$wayland/run weston --backend=headless-backend.so --socket=kelvox-e2e \
    --idle-time=0 >"$wayland/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do [ -S "$wayland/run/kelvox-e2e" ] && break; sleep 0.1; done
  check "weston starts headless" test -S "$wayland/run/kelvox-e2e"
  printf 'not a sound\n' >"$wayland/broken.wav"
  # No X display to fall back to; the protocol log shows what the client asks the compositor.
  env -u DISPLAY XDG_RUNTIME_DIR="$wayland/run" WAYLAND_DISPLAY=kelvox-e2e QT_QPA_PLATFORM=wayland \
    XDG_CONFIG_HOME="$wayland/cfg" SDL_AUDIODRIVER=dummy WAYLAND_DEBUG=client \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    env --default-signal=TERM "$kelvox" "$wayland/broken.wav" >"$work/wayland-console.log" 2>&1 &
  console=$!
  # The console's window and then the box: both as top-level surfaces, the box with a parent.
  for _ in $(seq 200); do
    grep -q 'set_title("MCI Error")' "$work/wayland-console.log" 2>/dev/null && break
    sleep 0.1
  done
  check "the console shows its window on Wayland" grep -q 'set_title("Sound Player")' "$work/wayland-console.log"
  check "the error box opens" grep -q 'set_title("MCI Error")' "$work/wayland-console.log"
  check "the box is the console's: its toplevel has a parent" grep -Eq 'xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)' "$work/wayland-console.log"
  sleep 0.5
  kill -s TERM "$console"
  check "SIGTERM with the box up ends the console on Wayland" wait_for_end
  check "with exit code 0 on Wayland" test "${code:-x}" = 0
  check "and its settings are written" grep -q '^WaveOn=YES' "$wayland/cfg/kelvox/kelvox.ini"
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
else
  echo "skipped: the Wayland case needs weston and qt6-wayland (scripts/install-deps.sh)"
  failed=$((failed + 1))
fi
