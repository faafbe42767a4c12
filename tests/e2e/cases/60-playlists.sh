# Playlists: a three-item list built, saved and played on deck 1 through the real playlist
# dialog; its sound, read back from a sound server's null sink (or SDL's disk driver without a
# server), holds every item whole, one after the other with no silence at the joins.
# ---- playlists -----------------------------------------------------------------------------------
lists_dir=$work/playlists
lists_media="$lists_dir/media/My Music"
mkdir -p "$lists_media"
# Three files of one second: 441 Hz and 882 Hz at the output's rate (48 kHz), 1323 Hz at 22.05
# kHz, converted as it plays.
python3 - "$lists_media" <<'PY'
import math, struct, sys, wave
for name, hz, rate in (("01 - First.wav", 441, 48000), ("02 - Second.wav", 882, 48000), ("03 - Third.wav", 1323, 22050)):
    with wave.open(f"{sys.argv[1]}/{name}", "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(rate):
            s = int(12000 * math.sin(2 * math.pi * hz * i / rate))
            frames += struct.pack("<hh", s, s)
        w.writeframes(bytes(frames))
PY

# The console runs in the media folder, where the playlist dialog starts.
mkdir -p "$lists_dir/settings"
lists_kelvox=$(realpath "$kelvox")
if start_sound_server "$lists_dir/pulse"; then
  lists_out=$lists_dir/pulse/monitor.raw
  lists_audio=(SDL_AUDIODRIVER=pulseaudio)
else
  lists_out=$lists_dir/out.raw
  lists_audio=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$lists_out SDL_DISKAUDIODELAY=0)
fi
(cd "$lists_media" && exec env XDG_CONFIG_HOME=$lists_dir/settings "${lists_audio[@]}" QT_QPA_PLATFORM=xcb \
  "$lists_kelvox") >"$work/console.log" 2>&1 &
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
  check "a three-item list is built, saved and played through the playlist dialog" build_and_play_list
  sleep 4.5  # the three items, one after the other
  list_file=$lists_dir/settings/kelvox/wavelist.ini
  check "the playlist file holds the working list" \
    grep -qxF "2=$lists_media/03 - Third.wav" "$list_file"
  check "and the playlist saved as \"Two tones\"" \
    bash -c "grep -qxF '1=Two tones' '$list_file' && grep -qxF '[Two tones]' '$list_file'"
  check "the working file is gone" test ! -e "$lists_dir/settings/kelvox/wavetemp.ini"
  check "no error box came up" no_error_box
  close_console "the console closes after list play"
fi
[ -z "${sound_server:-}" ] || stop_sound_server
if [ -n "${window:-}" ]; then
  check "the three items reached the output whole, with no silence at the joins" \
    disk_joins "$lists_out" 441:1 882:1 1323:1
fi
[ -n "$console" ] && kill "$console" 2>/dev/null && wait "$console" 2>/dev/null
console=
