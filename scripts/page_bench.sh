#!/usr/bin/env bash
# How long the web page takes to open a long score in headless Chromium: a 1,000-bar MIDI file
# (eighth notes over a bass, 9,000 notes) to a page, then the time from opening it to every bar
# drawn and to the player being ready, over a few runs (a printed figure, not a test).
#   page_bench.sh [FRETWRIGHT] [RUNS]   (defaults: build/fretwright/fretwright, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fretwright=${1:-$root/build/fretwright/fretwright}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/long.mid" <<'PY'
import struct, sys
def varlen(n):
    out = [n & 0x7f]
    while n > 127:
        n >>= 7
        out.insert(0, (n & 0x7f) | 0x80)
    return bytes(out)
events = bytearray(b"\x00\xff\x03\x06Guitar\x00\xff\x51\x03\x07\xa1\x20")
melody = [64, 67, 69, 71, 72, 71, 69, 67]
for bar in range(1000):
    bass = 40 + bar % 5
    for i, pitch in enumerate(melody):
        if i == 0:
            events += b"\x00" + bytes([0x90, bass, 70])
        events += b"\x00" + bytes([0x90, pitch + bar % 3, 80]) + varlen(240) + bytes([0x80, pitch + bar % 3, 0])
        if i == 7:
            events += b"\x00" + bytes([0x80, bass, 0])
events += b"\x00\xff\x2f\x00"
with open(sys.argv[1], "wb") as out:
    out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events)
PY
start=$EPOCHREALTIME
"$fretwright" convert -q "$work/long.mid" -o "$work/long.html"
end=$EPOCHREALTIME
awk -v bytes="$(stat -c %s "$work/long.html")" -v s="$start" -v e="$end" \
  'BEGIN { printf "fretwright: 1000 bars to a page of %d bytes in %.2f s\n", bytes, e - s }'
node "$root/scripts/page_in_chromium.mjs" open-time "$work/long.html" "$runs"
