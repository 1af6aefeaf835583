#!/usr/bin/env python3
"""Writes example.mid: four bars of a folk tune over open chords, our own arrangement."""
import struct
import sys

DIVISION = 96


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def chunk(kind, data):
    return kind + struct.pack(">I", len(data)) + data


def meta(delta, kind, data):
    return var_len(delta) + bytes([0xFF, kind]) + var_len(len(data)) + data


def conductor_track():
    events = meta(0, 0x03, b"Example Song")
    events += meta(0, 0x02, b"Written for FRETWRIGHT, free to use")
    events += meta(0, 0x58, bytes([4, 2, 24, 8]))
    events += meta(0, 0x51, bytes([0x07, 0xA1, 0x20]))
    return events + meta(0, 0x2F, b"")


def guitar_track():
    # (chord or None, melody notes as (pitch, quarters)) per bar
    bars = [
        ([60, 64, 67, 72], [(76, 1), (76, 1), (77, 1), (79, 1)]),      # C
        ([55, 59, 62, 67, 71], [(79, 1), (77, 1), (76, 1), (74, 1)]),  # G
        ([57, 64, 69, 72], [(76, 1), (72, 1), (74, 1), (76, 1)]),      # Am
        ([55, 59, 62, 67, 71], [(74, 1.5), (72, 0.5), (72, 2)]),       # G
    ]
    events = meta(0, 0x03, b"Guitar")
    events += var_len(0) + bytes([0xC0, 25])           # program: steel guitar
    events += var_len(0) + bytes([0xB0, 7, 100])       # volume
    pending = 0
    for chord, melody in bars:
        for i, pitch in enumerate(chord):
            events += var_len(pending if i == 0 else 0) + bytes([0x90, pitch, 70])
            pending = 0
        first = True
        for pitch, quarters in melody:
            ticks = int(quarters * DIVISION)
            if first:
                events += var_len(0) + bytes([0x90, pitch, 90])
                first = False
            else:
                events += var_len(pending) + bytes([0x90, pitch, 90])
            events += var_len(ticks) + bytes([0x80, pitch, 0])
            pending = 0
        for pitch in chord:
            events += var_len(0) + bytes([0x80, pitch, 0])
    return events + meta(0, 0x2F, b"")


def main(path):
    header = chunk(b"MThd", struct.pack(">HHH", 1, 2, DIVISION))
    data = header + chunk(b"MTrk", conductor_track()) + chunk(b"MTrk", guitar_track())
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "example.mid")
