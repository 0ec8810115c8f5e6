#!/usr/bin/env python3
"""Writes the beat sound: a soft 880 Hz tone of 90 ms with a touch of its octave,
raised and faded smoothly so it never clicks. Standard library only.

    python3 make_beep.py beep004.wav
"""
import math
import struct
import sys
import wave

RATE = 44100
LENGTH = 0.09


def sample(i):
    t = i / RATE
    attack = min(1.0, t / 0.006)
    decay = math.exp(-t / 0.035)
    tone = math.sin(2 * math.pi * 880 * t) + 0.25 * math.sin(2 * math.pi * 1760 * t)
    return 0.45 * attack * decay * tone / 1.25


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "beep004.wav"
    n = int(RATE * LENGTH)
    frames = b"".join(struct.pack("<h", int(32767 * sample(i))) for i in range(n))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == "__main__":
    main()
