# What the console sent to SDL's disk driver (48 kHz stereo floats), read back for the checks.
# Sourced by run.sh before the cases.
disk_audio_reader=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/disk_audio.py

# disk_tones <raw file> <from s> <to s> <Hz> [...]: each stretch, counted from the first sound,
# holds a tone within 3 % of <Hz>.
disk_tones() { python3 "$disk_audio_reader" tones "$@"; }

# disk_louder_than <raw file> <level>: some sample is louder than <level> (full scale 1).
disk_louder_than() { python3 "$disk_audio_reader" peak "$@"; }

# disk_joins <raw file> <Hz>:<seconds> [...]: the sound lasts the tracks' seconds together, has
# no run of silence, and each track's stretch holds its tone.
disk_joins() { python3 "$disk_audio_reader" joins "$@"; }

# disk_ends_with <raw file> <WAV file>: the sound ends with the WAV's last frames (the WAV at the
# output's rate), none cut off.
disk_ends_with() { python3 "$disk_audio_reader" ends_with "$@"; }

# start_frame_counter <pipe>: SDL's disk driver is to write into the pipe <pipe>; without pacing
# it writes as fast as it is read, so a reader counts the frames that are not silence as they
# come and keeps the running count in <pipe>.count. The reader's process in $frame_counter.
start_frame_counter() {
  rm -f "$1" && mkfifo "$1"
  echo 0 >"$1.count"
  python3 "$disk_audio_reader" count "$1" "$1.count" &
  frame_counter=$!
}

# stop_frame_counter: the reader ends with the console's output; it waits for a writer if none
# ever came.
stop_frame_counter() {
  [ -n "${frame_counter:-}" ] || return 0
  kill "$frame_counter" 2>/dev/null
  wait "$frame_counter" 2>/dev/null
  frame_counter=
}

# counted_seconds <pipe>: the seconds of sound counted so far (two decimals).
counted_seconds() { awk '{ printf "%.2f", $1 / 48000 }' "$1.count"; }

# tone_disc <folder> <seconds> [...]: a disc image of audio tracks in <folder> (disc.bin and
# disc.cue), track n a tone of 441·n Hz lasting its <seconds>, each track starting where the one
# before ends.
tone_disc() {
  python3 - "$@" <<'PY'
import math, struct, sys
folder, lengths = sys.argv[1], [int(s) for s in sys.argv[2:]]
sheet, start = 'FILE "disc.bin" BINARY\n', 0
with open(folder + "/disc.bin", "wb") as data:
    for n, seconds in enumerate(lengths, 1):
        hz = 441 * n
        data.write(b"".join(struct.pack("<hh", v, v) for v in
                            (int(12000 * math.sin(2 * math.pi * hz * i / 44100)) for i in range(44100 * seconds))))
        sheet += "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n" % (n, start // 60, start % 60)
        start += seconds
with open(folder + "/disc.cue", "w") as cue:
    cue.write(sheet)
PY
}

# tone_rip <folder> <sectors> [...]: an album rip in <folder> (album.cue and one WAV a track,
# 44.1 kHz), track n a tone of 441·n Hz lasting its <sectors> (1/75 s each), every track starting
# at phase 0.
tone_rip() {
  python3 - "$@" <<'PY'
import math, struct, sys, wave
folder, lengths = sys.argv[1], [int(s) for s in sys.argv[2:]]
sheet = ""
for n, sectors in enumerate(lengths, 1):
    name = "track%02d.wav" % n
    with wave.open(folder + "/" + name, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<hh", v, v) for v in
                               (int(12000 * math.sin(2 * math.pi * 441 * n * i / 44100)) for i in range(588 * sectors))))
    sheet += 'FILE "%s" WAVE\n  TRACK %02d AUDIO\n    INDEX 01 00:00:00\n' % (name, n)
with open(folder + "/album.cue", "w") as cue:
    cue.write(sheet)
PY
}

# start_sound_server <folder>: a PulseAudio server of our own in <folder> with a null sink at
# 48 kHz, its monitor recorded into <folder>/monitor.raw (48 kHz stereo floats, as the disk
# driver writes) from before anything plays. Exports PULSE_SERVER for the programs started next;
# the server's process in $sound_server, the recorder's in $monitor_recorder. False without
# pulseaudio or parec.
start_sound_server() {
  command -v pulseaudio >/dev/null && command -v parec >/dev/null || return 1
  local dir=$1
  mkdir -p "$dir/pulse"
  # One rate for the server, as its sink's: a server that may switch rates starts its monitor
  # only with the first stream, late.
  printf 'default-sample-rate = 48000\nalternate-sample-rate = 48000\n' >"$dir/pulse/daemon.conf"
  # The sink first: the server takes clients once its socket is there.
  HOME=$dir XDG_CONFIG_HOME=$dir XDG_RUNTIME_DIR=$dir pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=e2e rate=48000" \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" >"$dir/log" 2>&1 &
  sound_server=$!
  for _ in $(seq 50); do [ -S "$dir/native" ] && break; sleep 0.1; done
  export PULSE_SERVER=unix:$dir/native
  parec --raw --format=float32le --channels=2 --rate=48000 --latency-msec=20 -d e2e.monitor \
    >"$dir/monitor.raw" 2>/dev/null &
  monitor_recorder=$!
  # The recording runs before the console plays.
  for _ in $(seq 50); do
    [ -n "$(pactl list source-outputs short 2>/dev/null)" ] && break
    sleep 0.1
  done
  sleep 0.5
}

# stop_sound_server: ends the recording and the server.
stop_sound_server() {
  kill "$monitor_recorder" "$sound_server" 2>/dev/null
  wait "$monitor_recorder" "$sound_server" 2>/dev/null
  unset PULSE_SERVER sound_server monitor_recorder
}
