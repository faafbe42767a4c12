# The wave decks: a sound file opened into deck 1 through its menu and the open dialog plays
# through SDL's disk driver, and so do a FLAC and an Ogg Vorbis file.
# ---- wave decks ----------------------------------------------------------------------------------
if ! command -v sox >/dev/null; then
  check "sox makes the sound files (scripts/install-deps.sh installs it)" false
else
  decks_dir=$work/decks
  mkdir -p "$decks_dir/media/a folder with a rather long name, as music libraries have/Album (2026)"
  media="$decks_dir/media/a folder with a rather long name, as music libraries have/Album (2026)"
  # Two seconds of a 440 Hz tone at the rate SDL is asked for, so nothing is resampled.
  sox -n -r 48000 -c 2 -b 16 "$media/01 - Tone.wav" synth 2 sine 440 vol 0.5
  sox -n -r 44100 -c 2 "$media/02 - Tone.flac" synth 2 sine 440 vol 0.5
  sox -n -r 44100 -c 2 "$media/03 - Tone.ogg" synth 2 sine 440 vol 0.5

  # The console with SDL's disk driver writing into a pipe whose reader counts the sound.
  start_console_with_disk_audio() {
    mkdir -p "$1"
    start_frame_counter "$2"
    XDG_CONFIG_HOME=$1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$2 SDL_DISKAUDIODELAY=0 \
      QT_QPA_PLATFORM=xcb "$kelvox" >"$work/console.log" 2>&1 &
    console=$!
    await_console
  }

  # Seconds of sound the console played since the last call, in $played.
  last_count=0
  measure() {
    local now
    now=$(cat "$out.count")
    played=$(awk -v n="$now" -v l="$last_count" 'BEGIN { printf "%.2f", (n - l) / 48000 }')
    last_count=$now
  }

  # Opens a file into deck 1: its menu slot (client 134..171, wave top + 39..42), "&Open...",
  # then the path typed into the open dialog.
  open_into_deck1() {
    menu_item 150 200 o
    focus_dialog '^Open$' || return 1
    xdotool type --delay 5 "$1"
    xdotool key Return
    sleep 1
  }

  # Plays deck 1 (the Play button, client 451, 256) and waits for the file to end.
  play_deck1() {
    xdotool mousemove --sync "$(screen_x 451)" "$(screen_y 256)" click 1
    sleep 3
  }

  out=$decks_dir/out.raw
  check "the console starts with SDL's disk audio" start_console_with_disk_audio "$decks_dir/settings" "$out"
  if [ -n "${window:-}" ]; then
    sleep 1
    display_before=$(face_at 48 204 126 43)
    check "a WAV file opens into deck 1 through its menu and the dialog" open_into_deck1 "$media/01 - Tone.wav"
    check "the dialog's folder is remembered as LastDir" \
      grep -qF "LastDir=$media/" "$decks_dir/settings/kelvox/kelvox.ini"
    check "deck 1's display shows the reels" test "$(face_at 48 204 126 43)" != "$display_before"
    measure
    play_deck1
    measure
    echo "  deck 1 played ${played} s of the 2 s WAV file"
    check "its sound reaches the sound card" awk -v p="$played" 'BEGIN { exit !(p >= 1.9 && p <= 2.1) }'

    for file in "02 - Tone.flac" "03 - Tone.ogg"; do
      open_into_deck1 "$media/$file"
      measure
      play_deck1
      measure
      echo "  deck 1 played ${played} s of $file"
      check "$file plays" awk -v p="$played" 'BEGIN { exit !(p >= 1.9 && p <= 2.1) }'
    done
    check "no error box came up" no_error_box
    close_console "the console closes with a file in deck 1"
  fi
  [ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
  console=
  stop_frame_counter
fi
