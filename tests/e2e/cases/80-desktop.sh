# The desktop's media controls and "Open With": on a private session bus, PlayPause starts the
# disc image playing (its sound reaches SDL's disk driver) and PlaybackStatus reads "Playing";
# a second `kelvox file.wav` hands the file to the first console and ends with 0.
desktop_bus_pid=
if command -v dbus-daemon >/dev/null && command -v gdbus >/dev/null; then
  desktop=$work/desktop
  mkdir -p "$desktop/cfg/kelvox"
  python3 - "$desktop" <<'PY'
import math, struct, sys, wave
folder = sys.argv[1]
rate = 44100
data = bytearray()
for freq in (440, 660):  # two tracks of three seconds
    for i in range(rate * 3):
        v = int(8000 * math.sin(2 * math.pi * freq * i / rate))
        data += struct.pack('<hh', v, v)
open(folder + '/disc.bin', 'wb').write(bytes(data))
open(folder + '/disc.cue', 'w').write('FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                                      '  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n')
w = wave.open(folder + '/tone file.wav', 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(b''.join(struct.pack('<h', 6000 if (i // 50) % 2 else -6000) for i in range(44100)))
w.close()
PY
  printf '[Devices]\nCD=%s/disc.cue\n' "$desktop" >"$desktop/cfg/kelvox/kelvox.ini"
  read -r DBUS_SESSION_BUS_ADDRESS desktop_bus_pid < <(dbus-daemon --session --fork \
    --print-address=1 --print-pid=1 | paste -s -d ' ')
  export DBUS_SESSION_BUS_ADDRESS
  mpris() {  # mpris <method> [args...]
    gdbus call --session --dest org.mpris.MediaPlayer2.kelvox --object-path /org/mpris/MediaPlayer2 \
      --method "$@" 2>/dev/null
  }
  status() { mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player PlaybackStatus; }
  XDG_CONFIG_HOME=$desktop/cfg SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$desktop/out.raw \
    QT_QPA_PLATFORM=xcb "$kelvox" >"$work/console.log" 2>&1 &
  console=$!
  check "the console starts on a session bus" await_console
  check "it owns the media player name, as Kelvox" \
    bash -c "gdbus call --session --dest org.mpris.MediaPlayer2.kelvox --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 Identity | grep -q Kelvox"
  check "stopped at first" bash -c "$(declare -f mpris status); status | grep -q Stopped"
  mpris org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
  sleep 1.5
  check "PlayPause plays the disc" bash -c "$(declare -f mpris status); status | grep -q Playing"
  # The first track is a 440 Hz tone: its sound is in what SDL's disk driver wrote.
  check "the track's sound reaches the sound card" disk_louder_than "$desktop/out.raw" 0.1
  check "the metadata names the track" bash -c \
    "$(declare -f mpris); mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Metadata | grep -q \"Track [12]\""
  XDG_CONFIG_HOME=$desktop/cfg timeout 20 "$kelvox" "$desktop/tone file.wav" >"$work/second.log" 2>&1
  check "a second kelvox hands its file over and ends with 0" test $? = 0
  sleep 1.5
  check "the first console plays it, and says so" bash -c \
    "$(declare -f mpris); mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Metadata | grep -q 'tone file.wav'"
  check "only one console runs" test "$(xdotool search --onlyvisible --name '^Sound Player$' | wc -l)" = 1
  mpris org.mpris.MediaPlayer2.Quit >/dev/null
  check "Quit closes the console" wait_for_end
  check "with exit code 0" test "${code:-x}" = 0
  kill "$desktop_bus_pid" 2>/dev/null
  unset DBUS_SESSION_BUS_ADDRESS
else
  echo "skipped: the desktop's media controls need dbus-daemon and gdbus (scripts/install-deps.sh)"
  failed=$((failed + 1))
fi
