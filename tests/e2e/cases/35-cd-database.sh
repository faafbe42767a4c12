# The disc database in the real window: describe a disc (its CD-Text offered first), build a
# program in the editor, play it, switch Random and Repeat, and find it all again after a restart.
# ---- disc database -------------------------------------------------------------------------------
db_home=$work/cd-database
mkdir -p "$db_home/kelvox"
# Three tracks of 2 s: 441 Hz, 882 Hz and 1764 Hz, with CD-Text titles.
python3 - "$db_home" <<'PY'
import math, struct, sys
folder = sys.argv[1]
with open(folder + "/disc.bin", "wb") as data:
    for hz in (441, 882, 1764):
        data.write(b"".join(struct.pack("<hh", v, v) for v in
                            (int(12000 * math.sin(2 * math.pi * hz * i / 44100)) for i in range(44100 * 2))))
with open(folder + "/disc.cue", "w") as cue:
    cue.write('TITLE "Night Music"\nPERFORMER "The Testers"\nFILE "disc.bin" BINARY\n'
              '  TRACK 01 AUDIO\n    TITLE "Low"\n    INDEX 01 00:00:00\n'
              '  TRACK 02 AUDIO\n    TITLE "Middle"\n    INDEX 01 00:02:00\n'
              '  TRACK 03 AUDIO\n    TITLE "High"\n    INDEX 01 00:04:00\n')
PY
printf '[Devices]\nCD=%s\n' "$db_home/disc.cue" >"$db_home/kelvox/kelvox.ini"

db_start() {  # db_start <raw audio file>
  XDG_CONFIG_HOME=$db_home SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$1 QT_QPA_PLATFORM=xcb \
    "$kelvox" >>"$work/console-db.log" 2>&1 &
  console=$!
  await_console
}
db_top=270  # the CD panel's top, below the mixer, MIDI and wave panels
cd_button() {  # cd_button <x> <y in the panel>: a click on a CD panel button
  xdotool mousemove --sync "$(screen_x "$1")" "$(screen_y $((db_top + $2)))" click 1
}
# A dialog by its caption; its place and the pixels per dialog unit (from its width and height
# in dialog units).
dialog() {  # dialog <caption> <width du> <height du>
  dlg=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [ -n "$dlg" ] || return 1
  local info
  info=$(xwininfo -id "$dlg")
  dlg_x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  dlg_y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  dlg_w=$(awk '/Width:/ {print $NF}' <<<"$info")
  dlg_h=$(awk '/Height:/ {print $NF}' <<<"$info")
  dlg_du_w=$2
  dlg_du_h=$3
}
# Clicks (or double-clicks) a point given in dialog units.
at_du() {  # at_du <x du> <y du> [repeat]
  xdotool mousemove --sync $((dlg_x + $1 * dlg_w / dlg_du_w)) $((dlg_y + $2 * dlg_h / dlg_du_h)) \
    click --repeat "${3:-1}" --delay 80 1
  sleep 0.3
}
title_line() { face_at 61 $((db_top + 73)) 200 13; }
black_line=$(head -c $((200 * 13 * 3)) /dev/zero | md5sum)
setting() { awk -F= -v s="[$1]" -v k="$2" '$0 == s {on = 1; next} /^\[/ {on = 0} on && $1 == k {sub(/^[^=]*=/, ""); print}' \
  "$db_home/kelvox/kelvox.ini"; }

check "the console starts on a disc the database does not know" db_start "$db_home/out1.raw"
if [ -n "$window" ] && command -v import >/dev/null; then
  sleep 1
  check "the title line shows the disc's CD-Text" test "$(title_line)" != "$black_line"
  cd_button 96 106  # Edit
  if check "Edit opens the program list editor" dialog "Edit Program List" 256 171; then
    # Tracks 1 and 3 marked and added, then track 3 moved up: the program 3, 1.
    at_du 30 35
    xdotool key Down Down space
    sleep 0.3
    at_du 127 43   # Add->
    at_du 127 117  # Down (the caret is on the last line: nothing moves)
    at_du 127 93   # Up
    at_du 41 155   # Edit Title
    if check "Edit Title opens the title dialog" dialog "Edit Title" 233 191; then
      at_du 120 18
      xdotool key ctrl+a
      xdotool type --delay 30 "Evening Set"
      sleep 0.3
      at_du 69 173  # OK
    fi
    dialog "Edit Program List" 256 171
    at_du 212 155  # Program: keep it, store it, and play it
  fi
  sleep 5.5  # track 3, then track 1, then stopped at the first entry
  check "the title is stored" test "$(setting 03-0006-0002-0002 TITLE)" = "Evening Set"
  check "the CD-Text track titles were taken" test "$(setting 03-0006-0002-0002 TRACK01)" = "Low"
  import -window "$window" "$build/e2e-cd-database.png" 2>/dev/null
  repeat_off=$(face_at 174 $((db_top + 19)) 24 11)
  cd_button 251 106  # Repeat: one
  repeat_one=$(face_at 174 $((db_top + 19)) 24 11)
  cd_button 251 106  # Repeat: all
  repeat_all=$(face_at 174 $((db_top + 19)) 24 11)
  cd_button 251 106  # Repeat: off again
  check "Repeat cycles its lamp through one, all and off" \
    test "$repeat_off" != "$repeat_one" -a "$repeat_one" != "$repeat_all" -a "$(face_at 174 $((db_top + 19)) 24 11)" = "$repeat_off"
  # The program is on, lit in the play-mode lamp; Random takes over, and off is normal play.
  mode_program=$(face_at 114 $((db_top + 20)) 41 9)
  cd_button 199 106  # Random: every track once, playing
  sleep 0.5
  mode_random=$(face_at 114 $((db_top + 20)) 41 9)
  cd_button 199 106  # Random off
  mode_normal=$(face_at 114 $((db_top + 20)) 41 9)
  check "Random takes over from Program, and off leaves the lamp dark" \
    test "$mode_random" != "$mode_program" -a "$mode_normal" != "$mode_random" -a "$mode_normal" != "$mode_program"
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+F4
  check "the console ends" wait_for_end
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=

# What reached the sound card: the program's first entry (track 3, 1764 Hz), then track 1 (441 Hz).
[ -s "$db_home/out1.raw" ] && check "the program played track 3, then track 1" \
  disk_tones "$db_home/out1.raw" 0.25 1.75 1764 2.25 3.75 441

# ---- after a restart: the disc is known, with its program ------------------------------------------
check "the console starts again on the described disc" db_start "$db_home/out2.raw"
if [ -n "$window" ] && command -v import >/dev/null; then
  sleep 1
  check "the title line shows the stored title" test "$(title_line)" != "$black_line"
  check "the program is stored" test "$(setting 03-0006-0002-0002 LIST)" = "2 3 1" -o \
    "$(setting 03-0006-0002-0002 LIST)" = " 2 3 1"
  cd_button 148 106  # Program
  sleep 2.5
  import -window "$window" "$build/e2e-cd-database-restart.png" 2>/dev/null
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+F4
  check "the console ends" wait_for_end
  [ -s "$db_home/out2.raw" ] && check "Program plays the stored program's first entry" \
    disk_tones "$db_home/out2.raw" 0.25 1.75 1764
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=
