#!/usr/bin/env python3
"""Makes the media of bench/compare.sh: FOLDER/music.wav (two tones, 16-bit stereo at RATE) and
FOLDER/music.mid (a dense General MIDI piece: runs on four channels, held chords on five, drums,
controller and pitch-bend changes), each SECONDS long.  Usage: make_media.py FOLDER SECONDS RATE"""
import math
import struct
import sys
import wave


def write_wav(path, seconds, rate):
    one = bytearray()
    for i in range(rate):  # a second of 441 Hz and 661.5 Hz repeats exactly at 44.1 kHz
        t = i / rate
        one += struct.pack('<hh', int(8000 * math.sin(2 * math.pi * 441 * t)),
                           int(8000 * math.sin(2 * math.pi * 661.5 * t)))
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        for _ in range(seconds):
            w.writeframes(one)


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def write_midi(path, seconds):
    beat = 480  # 120 beats a minute
    end = beat * 2 * seconds
    events = []  # (tick, order, bytes)
    programs = [0, 24, 33, 48, 52, 56, 61, 73, 80, 88]
    for ch, p in enumerate(programs):
        events.append((0, 0, bytes([0xC0 | ch, p])))

    def note(on, off, key, ch, vel):
        events.append((on, 2, bytes([0x90 | ch, key, vel])))
        events.append((off, 1, bytes([0x80 | ch, key, 0])))

    for step, t in enumerate(range(0, end, beat // 4)):
        for ch in range(4):
            note(t, t + beat // 4 - 10, 48 + ch * 7 + (step * (ch + 3)) % 17, ch, 96)
        drum = 36 if step % 4 == 0 else 38 if step % 4 == 2 else 42
        note(t, t + 60, drum, 9, 110)
        events.append((t, 0, bytes([0xB4, 1, step * 5 % 128])))
        events.append((t + beat // 8, 0, bytes([0xE5, 0, 64 + step % 16])))
    for t in range(0, end, beat):
        root = 40 + (t // beat) % 12
        for ch in range(4, 9):
            for k in (0, 4, 7, 12):
                note(t, t + beat - 5, root + k + (ch - 4) * 2, ch, 80)
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray()
    now = 0
    for tick, _, data in events:
        track += var_len(tick - now) + data
        now = tick
    track += var_len(end - now) + b'\xff\x2f\x00'
    with open(path, 'wb') as f:
        f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, beat))
        f.write(b'MTrk' + struct.pack('>I', len(track)) + track)


folder, seconds, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
write_wav(folder + '/music.wav', seconds, rate)
write_midi(folder + '/music.mid', seconds)
