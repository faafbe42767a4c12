# The recorder and the MIDI deck: deck 2 records a tone from SDL's disk driver input through
# "&New..." and the record button, "&Save..." writes it, and the saved file holds the tone; a
# MIDI file opened into the MIDI deck plays with its keyboard moving.
# ---- recorder and MIDI deck ----------------------------------------------------------------------
rec_dir=$work/recorder
mkdir -p "$rec_dir/settings" "$rec_dir/cache" "$rec_dir/media"
# Thirty seconds of a 440 Hz tone as the input delivers it: 48 kHz stereo 32-bit floats. The
# driver reads its input faster than real time, so a take of two seconds on the clock holds
# more sound than that: the checks ask for the tone, and for at least what the clock says.
python3 -c '
import array, math, sys
a = array.array("f")
for i in range(48000 * 30):
    s = 0.5 * math.sin(2 * math.pi * 440 * i / 48000)
    a.extend((s, s))
open(sys.argv[1], "wb").write(a.tobytes())
' "$rec_dir/input.raw"
# A MIDI file of eight seconds: one note a beat at 120 beats a minute.
python3 -c '
import struct, sys
body = b"\x00\xc0\x00"
for beat in range(16):
    body += b"\x00\x90" + bytes([60 + beat % 12, 110]) + b"\x83\x60\x80" + bytes([60 + beat % 12, 64])
body += b"\x00\xff\x2f\x00"
sys.stdout.buffer.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(body)) + body)
' >"$rec_dir/media/tune.mid"

XDG_CONFIG_HOME=$rec_dir/settings XDG_CACHE_HOME=$rec_dir/cache SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILEIN=$rec_dir/input.raw SDL_DISKAUDIOFILE=/dev/null QT_QPA_PLATFORM=xcb \
  "$kelvox" >"$work/console.log" 2>&1 &
console=$!
check "the console starts with SDL's disk audio input" await_console

# Deck 2's menu slot (client 210, 200), then an item by its key.
deck2_menu() { menu_item 210 200 "$1"; }
# Types a path into the file dialog named $1.
answer_file_dialog() {
  focus_dialog "$1" || return 1
  xdotool key ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key Return
  # Saving a long take takes a moment.
  for _ in $(seq 150); do [ -s "$2" ] || [[ "$2" == *.mid ]] && break; sleep 0.1; done
  sleep 1
}
new_recording() {
  deck2_menu n
  focus_dialog '^Attribute$' 0.3 || return 1
  xdotool key Return
  sleep 0.5
  ! xdotool search --onlyvisible --name '^Attribute$' >/dev/null
}
record_face() { face_at 370 249 30 15; }

if [ -n "${window:-}" ]; then
  sleep 1
  face_before=$(record_face)
  check "New... and the Attribute dialog prepare deck 2" new_recording
  sleep 1
  xdotool mousemove --sync "$(screen_x 385)" "$(screen_y 256)" click 1
  sleep 0.3
  check "the record face lights while deck 2 records" test "$(record_face)" != "$face_before"
  check "the recording is on disk while it runs" bash -c "ls '$rec_dir/cache/kelvox/'recording-*.wav >/dev/null"
  sleep 2
  xdotool mousemove --sync "$(screen_x 385)" "$(screen_y 256)" click 1
  sleep 0.3
  check "the record face goes out when it stops" test "$(record_face)" = "$face_before"
  deck2_menu s
  check "Save... writes the file the dialog names" answer_file_dialog '^Save As$' "$rec_dir/media/take.wav"
  check "the saved take holds the 440 Hz tone, at least as long as it was recorded" python3 -c '
import sys, wave, array
w = wave.open(sys.argv[1])
rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
data = array.array("h", w.readframes(min(frames, rate * 2)))[::channels]
seconds = frames / rate
part = data[rate // 4:rate * 5 // 4]
crossings = sum(1 for a, b in zip(part, part[1:]) if a < 0 <= b)
loud = max((abs(s) for s in part), default=0)
print(f"  saved {seconds:.2f} s at {rate} Hz, {channels} channels, {crossings} Hz, peak {loud}")
sys.exit(not (rate == 44100 and channels == 2 and seconds >= 1.5 and 420 <= crossings <= 460 and loud > 12000))
' "$rec_dir/media/take.wav"

  # The MIDI deck: its menu (client 316, 143), "&Open...", then Play (412, 142).
  menu_item 316 143 o
  check "a MIDI file opens into the MIDI deck" answer_file_dialog '^Open$' "$rec_dir/media/tune.mid"
  xdotool mousemove --sync "$(screen_x 412)" "$(screen_y 142)" click 1
  frames_seen=$(for _ in 1 2 3 4 5 6 7 8; do sleep 0.25; face_at 86 127 34 17; done | sort -u | wc -l)
  echo "  the keyboard showed $frames_seen different pictures in two seconds"
  check "the keyboard animates while the MIDI file plays" test "$frames_seen" -ge 4
  # MIDI stop (client 349, 142): the keyboard stops moving.
  xdotool mousemove --sync "$(screen_x 349)" "$(screen_y 142)" click 1
  sleep 0.5
  keyboard_stopped=$(face_at 86 127 34 17)
  sleep 0.6
  check "stopped, the keyboard stands still" test "$(face_at 86 127 34 17)" = "$keyboard_stopped"
  check "no error box came up" no_error_box

  # A recording left unsaved by a killed console is offered back at the next start.
  new_recording
  xdotool mousemove --sync "$(screen_x 385)" "$(screen_y 256)" click 1
  sleep 1.5
  kill -9 "$console"
  wait "$console" 2>/dev/null
  console=
  XDG_CONFIG_HOME=$rec_dir/settings XDG_CACHE_HOME=$rec_dir/cache SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILEIN=$rec_dir/input.raw SDL_DISKAUDIOFILE=/dev/null QT_QPA_PLATFORM=xcb \
    "$kelvox" >"$work/console.log" 2>&1 &
  console=$!
  question=$(timeout 20 xdotool search --sync --onlyvisible --name '^Unsaved recording$' | head -1)
  check "after a kill -9 the next start asks to keep the recording" test -n "$question"
  if [ -n "$question" ]; then
    xdotool windowfocus --sync "$question" 2>/dev/null
    xdotool key Return  # Yes
  fi
  await_console
  sleep 1
  deck2_menu s
  check "the kept recording saves" answer_file_dialog '^Save As$' "$rec_dir/media/rescued.wav"
  check "and holds the tone up to the kill" python3 -c '
import sys, wave
w = wave.open(sys.argv[1])
rate = w.getframerate()
seconds = w.getnframes() / rate
data = w.readframes(rate)
print(f"  rescued {seconds:.2f} s")
sys.exit(not (seconds >= 0.8 and any(data)))
' "$rec_dir/media/rescued.wav"
fi
