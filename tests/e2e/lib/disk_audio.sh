# What the console sent to SDL's disk driver (48 kHz stereo floats), read back for the checks.
# Sourced by run.sh before the cases.
disk_audio_reader=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/disk_audio.py

# disk_tones <raw file> <from s> <to s> <Hz> [...]: each stretch, counted from the first sound,
# holds a tone within 3 % of <Hz>.
disk_tones() { python3 "$disk_audio_reader" tones "$@"; }

# disk_louder_than <raw file> <level>: some sample is louder than <level> (full scale 1).
disk_louder_than() { python3 "$disk_audio_reader" peak "$@"; }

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
