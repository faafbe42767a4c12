#!/usr/bin/env python3
"""Reads what SDL's disk driver wrote: 48 kHz stereo 32-bit floats, the sound the console sent
to its sound card. The end-to-end cases call it through the functions of disk_audio.sh.

  disk_audio.py tones <raw file> <from s> <to s> <Hz> [<from s> <to s> <Hz> ...]
      Whether each stretch, counted from the first sound, holds a tone within 3 % of <Hz> (its
      frequency from the zero crossings of the left channel).
  disk_audio.py peak <raw file> <level>
      Whether any sample is louder than <level> (full scale is 1).
  disk_audio.py count <pipe> <count file>
      Reads the pipe to its end, keeping in <count file> how many frames were not silence.
  disk_audio.py joins <raw file> <Hz>:<seconds> [...]
      Whether the sound, from its first sample to its last, lasts the tracks' seconds together
      (within a few frames), holds no run of silence (more than 4 frames at 48 kHz), and each
      track's stretch holds its tone within 3 %.
  disk_audio.py ends_with <raw file> <WAV file>
      Whether the sound ends with the last frames of the WAV (16-bit, at 48 kHz), none cut off.
"""
import array
import sys

RATE = 48000


def samples(path):
    data = array.array("f")
    with open(path, "rb") as f:
        raw = f.read()
    data.frombytes(raw[: len(raw) // 4 * 4])
    return data


def tones(path, *spec):
    left = samples(path)[0::2]
    start = next((i for i, v in enumerate(left) if v != 0.0), None)
    if start is None:
        sys.exit("silence")
    wanted = [(float(spec[i]), float(spec[i + 1]), float(spec[i + 2])) for i in range(0, len(spec) - 2, 3)]
    good = True
    said = []
    for begin, end, hz in wanted:
        a, b = start + int(begin * RATE), start + int(end * RATE)
        part = left[a:b]
        crossings = sum(1 for x, y in zip(part, part[1:]) if (x < 0) != (y < 0))
        got = crossings / 2 / ((b - a) / RATE)
        said.append("%.1f Hz (%.0f wanted)" % (got, hz))
        good = good and abs(got - hz) < hz * 0.03
    print("  tones: %s; %d frames after the first sound" % (", ".join(said), len(left) - start))
    return good


def peak(path, level):
    loudest = max((abs(x) for x in samples(path)), default=0.0)
    print("  peak %.3f" % loudest)
    return loudest > float(level)


def frequency(part):
    crossings = sum(1 for x, y in zip(part, part[1:]) if (x < 0) != (y < 0))
    return crossings / 2 / (len(part) / RATE)


def joins(path, *spec):
    left = samples(path)[0::2]
    loud = [i for i, v in enumerate(left) if abs(v) > 1e-4]
    if not loud:
        sys.exit("silence")
    first, end = loud[0], loud[-1] + 1
    tracks = [(float(t.split(":")[0]), float(t.split(":")[1])) for t in spec]
    wanted = sum(seconds for _, seconds in tracks)
    good = abs((end - first) - wanted * RATE) <= 8
    silences, run = [], 0
    for i in range(first, end):
        if abs(left[i]) <= 1e-4:
            run += 1
            continue
        if run > 4:
            silences.append("%d frames at %.4f s" % (run, (i - run - first) / RATE))
        run = 0
    good = good and not silences
    said, at = [], first
    for hz, seconds in tracks:
        got = frequency(left[at + int(0.05 * RATE): at + int((seconds - 0.05) * RATE)])
        said.append("%.1f Hz (%.0f wanted)" % (got, hz))
        good = good and abs(got - hz) < hz * 0.03
        at += int(seconds * RATE)
    print("  %d frames of sound (%.4f s) for %.4f s of tracks; silences inside: %s; tones: %s" % (
        end - first, (end - first) / RATE, wanted, ", ".join(silences) or "none", ", ".join(said)))
    return good


def ends_with(path, wav_path):
    """The sound ends with the last frames of a 16-bit WAV at the output's rate, none cut off."""
    import wave
    with wave.open(wav_path, "rb") as w:
        channels = w.getnchannels()
        w.setpos(w.getnframes() - 480)
        tail = array.array("h", w.readframes(480))[0::channels]
    left = samples(path)[0::2]
    loud = [i for i, v in enumerate(left) if abs(v) > 1e-4]
    if not loud:
        sys.exit("silence")
    got = left[loud[-1] + 1 - len(tail): loud[-1] + 1]
    # The last sample of the WAV may be below the threshold of silence.
    if abs(tail[-1]) / 32768 <= 1e-4:
        got = left[loud[-1] + 2 - len(tail): loud[-1] + 2]
    worst = max(abs(g - t / 32768) for g, t in zip(got, tail))
    print("  the last %d frames of the sound differ from the file's by %.5f at most" % (len(tail), worst))
    return worst < 1e-3


def count(pipe, status):
    frames = 0
    with open(pipe, "rb") as source:
        while chunk := source.read(1 << 20):
            # A frame is two floats: 8 bytes that are all zero in silence.
            words = array.array("Q", chunk[: len(chunk) // 8 * 8])
            loud = len(words) - words.count(0)
            if loud:
                frames += loud
                with open(status, "w") as out:
                    out.write(str(frames))
    return True


if __name__ == "__main__":
    verbs = {"tones": tones, "peak": peak, "count": count, "joins": joins, "ends_with": ends_with}
    if len(sys.argv) < 3 or sys.argv[1] not in verbs:
        sys.exit(__doc__)
    sys.exit(0 if verbs[sys.argv[1]](*sys.argv[2:]) else 1)
