#!/usr/bin/env python3
"""Writes a mono 16-bit 44.1 kHz sine tone of the given seconds as a WAV file, for lame to make test MP3s."""
import math
import struct
import sys
import wave

path, seconds = sys.argv[1], float(sys.argv[2])
rate = 44100
samples = (int(9000 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(int(rate * seconds)))
with wave.open(path, "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(b"".join(struct.pack("<h", s) for s in samples))
