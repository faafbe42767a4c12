#!/usr/bin/env bash
# End-to-end tests: the real program on a virtual X server, with silent audio and an empty
# settings folder, worked with the X test extension as a person would.
#   run.sh <path to kelvox> <build folder>
# Leaves a screenshot of the console in <build folder>/e2e-console.png when ImageMagick is there.
set -uo pipefail

kelvox=$1
build=$2
work=$(mktemp -d /tmp/kelvox-e2e-XXXXXX)
passed=0
failed=0
xvfb=
console=

cleanup() {
  [ -n "$console" ] && kill "$console" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what"
    failed=$((failed + 1))
  fi
}

for tool in Xvfb xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$work/display")

# Waits up to 20 s for the console's window; its id in $window. False when none came.
await_console() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Sound Player$' | head -1)
  [ -n "$window" ]
}

start_console() {  # start_console <settings folder>
  mkdir -p "$1"
  XDG_CONFIG_HOME=$1 SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "$kelvox" >"$work/console.log" 2>&1 &
  console=$!
  await_console
}

# focus_dialog <title pattern> [<settle s>]: waits up to 10 s for the window, lets it settle
# (half a second unless told) and gives it the keyboard; its id in $dialog. False when none came.
focus_dialog() {
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -1)
  [ -n "$dialog" ] || return 1
  sleep "${2:-0.5}"
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  return 0
}

# Waits up to 10 s for the console to end; its exit code in $code.
wait_for_end() {
  code=
  for _ in $(seq 100); do
    if ! kill -0 "$console" 2>/dev/null; then
      wait "$console"
      code=$?
      console=
      return 0
    fi
    sleep 0.1
  done
  return 1
}

geometry() { xwininfo -id "$window" | awk -v key="$1" '$0 ~ key {print $NF}'; }

# Client point (x, y) of the console on the screen: inside its one-pixel border.
screen_x() { echo $(($(geometry 'Absolute upper-left X') + 1 + $1)); }
screen_y() { echo $(($(geometry 'Absolute upper-left Y') + 1 + $1)); }

# menu_item <x> <y> <key>: a click on the menu slot at client point (x, y), then an item by its key.
menu_item() {
  xdotool mousemove --sync "$(screen_x "$1")" "$(screen_y "$2")" click 1
  sleep 0.7
  xdotool key "$3"
}

# close_console <description>: a click on the close button (client 22, 382), then the checks
# that the console ends, with exit code 0.
close_console() {
  xdotool mousemove --sync "$(screen_x 22)" "$(screen_y 382)" click 1
  check "$1" wait_for_end
  check "with exit code 0" test "${code:-x}" = 0
}

# True when no MCI error box is up.
no_error_box() { ! xdotool search --onlyvisible --name '^MCI Error$' >/dev/null; }

face_at() {  # face_at <x> <y> <w> <h>: a digest of that part of the face
  import -window "$window" -crop "$3x$4+$(($1 + 1))+$(($2 + 1))" rgb:- 2>/dev/null | md5sum
}

# ---- the cases: one file a topic, run in order, sharing the helpers above ----------------------
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/disk_audio.sh
source "$here/lib/disk_audio.sh"
for case in "$here"/cases/*.sh; do
  # shellcheck source=/dev/null
  source "$case"
  [ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
  console=
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
