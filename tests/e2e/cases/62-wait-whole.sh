# The command-line tool's "play ... wait", the tool ending right after it: the sound server
# plays the tone to its last frame (the end is told a moment before it is heard, and what the
# output still holds must not be dropped as the program ends). (Its start is not looked at: the
# server's monitor misses the first moment of a sink that wakes from rest.)
# ---- a waited play, whole -----------------------------------------------------------------------
whole_dir=$work/whole
mkdir -p "$whole_dir"
python3 - "$whole_dir/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(48000)
    frames = bytearray()
    for i in range(48000):
        s = int(12000 * math.sin(2 * math.pi * 441 * i / 48000))
        frames += struct.pack("<hh", s, s)
    w.writeframes(bytes(frames))
PY
if start_sound_server "$whole_dir/pulse"; then
  env SDL_AUDIODRIVER=pulseaudio "$build/tools/kelvox-mci/kelvox-mci" \
    "open \"$whole_dir/tone.wav\" type waveaudio alias t" "play t wait" "close t" \
    >"$whole_dir/mci.log" 2>&1
  sleep 0.5
  stop_sound_server
  check "a waited play, the tool ending right after it, reaches a sound server to its last frame" \
    disk_ends_with "$whole_dir/pulse/monitor.raw" "$whole_dir/tone.wav"
fi
