# Playlists: a two-item list built, saved and played on deck 1 through the real playlist
# dialog, its sound read back from SDL's disk driver.
# ---- playlists -----------------------------------------------------------------------------------
lists_dir=$work/playlists
lists_media="$lists_dir/media/My Music"
mkdir -p "$lists_media"
# Two files of one second of a 440 Hz tone at the rate SDL is asked for (48 kHz stereo).
python3 - "$lists_media" <<'PY'
import math, struct, sys, wave
for name in ("01 - First.wav", "02 - Second.wav"):
    with wave.open(f"{sys.argv[1]}/{name}", "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        frames = bytearray()
        for i in range(48000):
            s = int(12000 * math.sin(2 * math.pi * 440 * i / 48000))
            frames += struct.pack("<hh", s, s)
        w.writeframes(bytes(frames))
PY

# The console runs in the media folder, where the playlist dialog starts; SDL's disk driver
# writes into a pipe whose reader counts the frames that are not silence.
lists_out=$lists_dir/out.raw
start_frame_counter "$lists_out"
mkdir -p "$lists_dir/settings"
lists_kelvox=$(realpath "$kelvox")
(cd "$lists_media" && XDG_CONFIG_HOME=$lists_dir/settings SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE=$lists_out SDL_DISKAUDIODELAY=0 QT_QPA_PLATFORM=xcb exec "$lists_kelvox") \
  >"$work/console.log" 2>&1 &
console=$!
check "the console starts in the media folder" await_console

# Deck 1's menu slot (client 150, wave top + 41), "&Playlist...", then the dialog's buttons by
# their mnemonics: Add a&ll->, &Save As (the name dialog), &Play.
build_and_play_list() {
  menu_item 150 200 p
  local dialog open
  focus_dialog '^Open$' || return 1
  open=$dialog
  xdotool key alt+l
  sleep 0.3
  xdotool key alt+s
  focus_dialog '^Playlist Name$' 0.3 || return 1
  xdotool type --delay 5 "Two tones"
  xdotool key Return
  sleep 0.5
  xdotool windowfocus --sync "$open" 2>/dev/null
  xdotool key alt+p
  sleep 0.5
  ! xdotool search --onlyvisible --name '^Open$' >/dev/null
}

if [ -n "${window:-}" ]; then
  sleep 1
  check "a two-item list is built, saved and played through the playlist dialog" build_and_play_list
  sleep 4  # both items, one after the other
  lists_played=$(counted_seconds "$lists_out")
  echo "  deck 1 played ${lists_played} s of the two 1 s items"
  check "both items play, one after the other" python3 -c "import sys; sys.exit(not 1.9 <= $lists_played <= 2.1)"
  list_file=$lists_dir/settings/kelvox/wavelist.ini
  check "the playlist file holds the working list" \
    grep -qxF "1=$lists_media/02 - Second.wav" "$list_file"
  check "and the playlist saved as \"Two tones\"" \
    bash -c "grep -qxF '1=Two tones' '$list_file' && grep -qxF '[Two tones]' '$list_file'"
  check "the working file is gone" test ! -e "$lists_dir/settings/kelvox/wavetemp.ini"
  check "no error box came up" no_error_box
  close_console "the console closes after list play"
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=
stop_frame_counter
