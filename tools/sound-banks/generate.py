#!/usr/bin/env python3
"""Writes the playback module's built-in SoundFont banks and the playback tests' fixture bank.

Every bank holds one preset (bank 0, the program the sound catalogue names) over one
instrument whose zones play short looped waveforms made here from a few harmonics, each
zone rooted an octave pair apart so that no note is transposed far. The sounds are plain
on purpose: they stand in until a sound library is installed, and they are small.

    tools/sound-banks/generate.py            # resources/playback/Sounds/<family>/<name>.sf2
    tools/sound-banks/generate.py --fixture  # src/playback/tests/fixtures/looped-sines.sf2
"""

import math
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# One cycle of a zone's waveform is a whole number of frames at a sample rate of that many
# times the root frequency (an A, a whole number of hertz), so the loops are seamless, the
# pitch exact and the rate near 44 kHz.

# (family, name, program, release seconds, attack seconds, decay seconds, sustain level dB,
#  harmonic amplitudes)
SOUNDS = [
    ("keys", "piano", 0, 1.5, 0.002, 1.6, -24, [1, 0.5, 0.32, 0.18, 0.12, 0.08, 0.05, 0.03]),
    ("keys", "harpsichord", 3, 0.5, 0.001, 1.2, -30, [1, 0.8, 0.7, 0.55, 0.5, 0.4, 0.35, 0.3, 0.22, 0.18]),
    ("keys", "organ", 2, 0.4, 0.01, 0.0, 0, [1, 0.6, 0.0, 0.4, 0.0, 0.25, 0.0, 0.2]),
    ("strings", "violin", 4, 0.5, 0.06, 0.0, 0, [1, 0.55, 0.42, 0.3, 0.24, 0.18, 0.14, 0.1, 0.08]),
    ("strings", "viola", 5, 0.5, 0.07, 0.0, 0, [1, 0.6, 0.45, 0.28, 0.2, 0.14, 0.1]),
    ("strings", "cello", 6, 0.5, 0.08, 0.0, 0, [1, 0.7, 0.5, 0.3, 0.2, 0.12, 0.08]),
    ("strings", "contrabass", 7, 0.5, 0.09, 0.0, 0, [1, 0.75, 0.45, 0.25, 0.12, 0.06]),
    ("strings", "strings", 8, 0.6, 0.15, 0.0, 0, [1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.12]),
    ("strings", "bass", 10, 0.6, 0.004, 2.0, -20, [1, 0.45, 0.2, 0.1, 0.05]),
    ("winds", "flute", 12, 0.4, 0.05, 0.0, 0, [1, 0.2, 0.08, 0.03]),
    ("winds", "oboe", 14, 0.4, 0.03, 0.0, 0, [0.6, 1, 0.8, 0.5, 0.35, 0.25, 0.15]),
    ("winds", "bassoon", 16, 0.4, 0.04, 0.0, 0, [0.7, 1, 0.6, 0.45, 0.3, 0.2]),
    ("winds", "recorder", 33, 0.4, 0.03, 0.0, 0, [1, 0.1, 0.05]),
    ("brass", "trumpet", 18, 0.4, 0.03, 0.0, 0, [1, 0.9, 0.75, 0.6, 0.45, 0.35, 0.25, 0.18, 0.12]),
    ("brass", "horn", 19, 0.4, 0.05, 0.0, 0, [1, 0.5, 0.3, 0.15, 0.08]),
    ("synths", "choirPad", 49, 0.8, 0.3, 0.0, 0, [1, 0.3, 0.5, 0.12, 0.2, 0.05]),
    ("synths", "squareLead", 46, 0.3, 0.005, 0.0, 0, [1, 0, 1 / 3, 0, 1 / 5, 0, 1 / 7, 0, 1 / 9, 0, 1 / 11]),
    ("synths", "sawLead", 47, 0.3, 0.005, 0.0, 0, [1, 1 / 2, 1 / 3, 1 / 4, 1 / 5, 1 / 6, 1 / 7, 1 / 8, 1 / 9, 1 / 10]),
    ("synths", "warmPad", 48, 0.8, 0.4, 0.0, 0, [1, 0.4, 0.2, 0.1, 0.05]),
    ("synths", "synthBass", 51, 0.3, 0.003, 0.6, -12, [1, 0.6, 0.4, 0.25, 0.15, 0.1]),
    ("synths", "synthBrass", 52, 0.3, 0.04, 0.0, 0, [1, 0.7, 0.5, 0.35, 0.25, 0.18, 0.12]),
]

# Root keys of the zones and the highest key each plays (A1, A3, A5, A7).
ZONES = [(33, 44), (57, 68), (81, 92), (105, 127)]


def waveform(harmonics, root_hz, period, cycles):
    """`cycles` periods of the harmonics, leaving out those above 16 kHz, at peak 0.7."""
    kept = [(n + 1, a) for n, a in enumerate(harmonics) if a and (n + 1) * root_hz < 16000]
    values = []
    for i in range(period * cycles):
        x = 2 * math.pi * i / period
        values.append(sum(a * math.sin(h * x) for h, a in kept))
    peak = max(abs(v) for v in values) or 1
    return [int(round(v / peak * 0.7 * 32767)) for v in values]


def timecents(seconds):
    return -12000 if seconds <= 0.001 else int(round(1200 * math.log2(seconds)))


def chunk(tag, data):
    body = tag + struct.pack("<I", len(data)) + data
    return body + (b"\0" if len(data) % 2 else b"")


def sf2(name, program, zones, envelope):
    """zones: list of (low key, high key, root key, sample rate, frames, loop frames)."""
    attack, decay, sustain_db, release = envelope
    smpl = b""
    headers = []
    offset = 0
    for index, (low, high, root, rate, frames, loop) in enumerate(zones):
        smpl += struct.pack("<%dh" % len(frames), *frames) + b"\0\0" * 46
        start, end = offset, offset + len(frames)
        headers.append(struct.pack("<20sIIIIIBbHH", ("%s%d" % (name, index)).encode()[:20], start, end,
                                   end - loop, end, rate, root, 0, 0, 1))
        offset = end + 46
    headers.append(struct.pack("<20sIIIIIBbHH", b"EOS", 0, 0, 0, 0, 0, 0, 0, 0, 0))

    igen = b""
    ibag = b""
    count = 0
    for index, (low, high, root, rate, frames, loop) in enumerate(zones):
        ibag += struct.pack("<HH", count, 0)
        gens = [(43, low | (high << 8)), (34, timecents(attack))]
        if decay > 0:
            gens += [(36, timecents(decay)), (37, int(-sustain_db * 10))]
        gens += [(38, timecents(release)), (54, 1), (53, index)]
        for oper, amount in gens:
            igen += struct.pack("<HH", oper, amount & 0xFFFF)
        count += len(gens)
    ibag += struct.pack("<HH", count, 0)
    igen += struct.pack("<HH", 0, 0)

    pdta = b"".join([
        chunk(b"phdr", struct.pack("<20sHHHIII", name.encode()[:20], program, 0, 0, 0, 0, 0)
              + struct.pack("<20sHHHIII", b"EOP", 0, 0, 1, 0, 0, 0)),
        chunk(b"pbag", struct.pack("<HH", 0, 0) + struct.pack("<HH", 1, 0)),
        chunk(b"pmod", b"\0" * 10),
        chunk(b"pgen", struct.pack("<HH", 41, 0) + struct.pack("<HH", 0, 0)),
        chunk(b"inst", struct.pack("<20sH", name.encode()[:20], 0) + struct.pack("<20sH", b"EOI", len(zones))),
        chunk(b"ibag", ibag),
        chunk(b"imod", b"\0" * 10),
        chunk(b"igen", igen),
        chunk(b"shdr", b"".join(headers)),
    ])
    info = chunk(b"ifil", struct.pack("<HH", 2, 1)) + chunk(b"isng", b"EMU8000\0") + \
        chunk(b"INAM", name.encode() + b"\0" * (2 - len(name) % 2))
    body = b"sfbk" + chunk(b"LIST", b"INFO" + info) + chunk(b"LIST", b"sdta" + chunk(b"smpl", smpl)) + \
        chunk(b"LIST", b"pdta" + pdta)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def key_hz(key):
    return 440.0 * 2 ** ((key - 69) / 12)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    if "--fixture" in sys.argv:
        # Pure sines at 44 kHz with 100-frame cycles: 440 Hz at key 69, for pitch tests.
        frames = [int(round(math.sin(2 * math.pi * i / 100) * 0.5 * 32767)) for i in range(1000)]
        zones = [(0, 127, 69, 44000, frames, 1000)]
        write(os.path.join(ROOT, "src/playback/tests/fixtures/looped-sines.sf2"),
              sf2("sines", 0, zones, (0.001, 0.0, 0, 0.05)))
        return
    for family, name, program, release, attack, decay, sustain, harmonics in SOUNDS:
        zones = []
        low = 0
        for root, high in ZONES:
            hz = int(round(key_hz(root)))
            period = 44000 // hz
            frames = waveform(harmonics, hz, period, 4)
            zones.append((low, high, root, hz * period, frames, len(frames)))
            low = high + 1
        write(os.path.join(ROOT, "resources/playback/Sounds", family, name + ".sf2"),
              sf2(name, program, zones, (attack, decay, sustain, release)))


if __name__ == "__main__":
    main()
