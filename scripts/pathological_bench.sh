#!/usr/bin/env bash
# Output size and peak memory of fretwright on files made to blow a document up: 400 tracks
# with two notes 12,000 bars apart, 16 channels of 128 notes held 2^20 ticks, and a dense file
# of 3.4 million notes. Builds a Release tree in build-bench/ unless FRETWRIGHT is set.
#   pathological_bench.sh [--formats musicxml,alphatex,text,json]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
formats=musicxml,alphatex,text,json
[[ ${1:-} == --formats ]] && formats=$2
if [[ -z ${FRETWRIGHT:-} ]]; then
  build=${BENCH_BUILD_DIR:-$root/build-bench}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=ON >/dev/null
  cmake --build "$build" --target fretwright >/dev/null
  FRETWRIGHT=$build/fretwright/fretwright
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import struct, sys
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F)); n >>= 7
    return bytes(reversed(out))
def track(events):
    body = b"".join(events) + b"\x00\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body
def song(tracks, division=96):
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), division) + b"".join(tracks)
folder = sys.argv[1]
bar = 4 * 96
far = [track([vlq(0), bytes([0x90, 64, 80]), vlq(96), bytes([0x80, 64, 0]),
              vlq(12000 * bar), bytes([0x90, 64, 80]), vlq(96), bytes([0x80, 64, 0])]) for _ in range(400)]
open(folder + "/far_apart.mid", "wb").write(song(far))
held = []
for channel in range(16):
    if channel == 9: continue
    ons = [vlq(0) + bytes([0x90 | channel, 40 + p % 48, 80]) for p in range(128)]
    offs = [vlq(1 << 20 if p == 0 else 0) + bytes([0x80 | channel, 40 + p % 48, 0]) for p in range(128)]
    held.append(track(ons + offs))
open(folder + "/held.mid", "wb").write(song(held))
dense = []
for t in range(16):
    events = []
    for i in range(3400000 // 16):
        pitch = 40 + (i * 7 + t) % 40
        events.append(vlq(0) + bytes([0x90, pitch, 80]))
        events.append(vlq(24) + bytes([0x80, pitch, 0]))
    dense.append(track(events))
open(folder + "/dense.mid", "wb").write(song(dense))
PY

printf '%-14s %-9s %10s %14s %12s %8s\n' file format "input KB" "output bytes" "peak MB" status
for file in far_apart held dense; do
  for format in ${formats//,/ }; do
    out=$work/out.$format
    set +e
    /usr/bin/time -f '%M' -o "$work/time" "$FRETWRIGHT" convert -q --format "$format" "$work/$file.mid" -o "$out" 2>"$work/err"
    status=$?
    set -e
    size=$(stat -c %s "$out" 2>/dev/null || echo 0)
    printf '%-14s %-9s %10d %14d %12d %8d\n' "$file" "$format" $(( $(stat -c %s "$work/$file.mid") / 1024 )) \
      "$size" $(( $(tail -1 "$work/time") / 1024 )) "$status"
    rm -f "$out"
  done
done
