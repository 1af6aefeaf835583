#!/usr/bin/env bash
# Output size and peak memory of fretwright on files made to blow a document up: 400 tracks
# with two notes 12,000 bars apart, 15 channels of 128 notes held 2^20 ticks, and dense files of
# 1.9 and 3.4 million notes (the larger over the size a MIDI file may have); then all of them in
# one batch with 4 jobs. Builds a Release tree in build-bench/ unless FRETWRIGHT is set.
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
for name, notes in (("dense_1.9M", 1900000), ("dense_3.4M", 3400000)):
    dense = []
    for t in range(16):
        events = []
        for i in range(notes // 16):
            pitch = 40 + (i * 7 + t) % 40
            events.append(vlq(0) + bytes([0x90, pitch, 80]))
            events.append(vlq(24) + bytes([0x80, pitch, 0]))
        dense.append(track(events))
    open(folder + "/" + name + ".mid", "wb").write(song(dense))
PY

printf '%-14s %-9s %10s %14s %12s %8s\n' file format "input KB" "output bytes" "peak MB" status
for file in far_apart held dense_1.9M dense_3.4M; do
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

mkdir "$work/collection"
mv "$work"/*.mid "$work/collection/"
# The default budget (three quarters of the memory shared among the jobs), then 256 MiB a job.
for memory in "" 256; do
  rm -rf "$work/batch"
  set +e
  /usr/bin/time -f '%M %e' -o "$work/time" "$FRETWRIGHT" batch -j 4 ${memory:+--memory "$memory"} \
    "$work/collection" --out "$work/batch" --report "$work/report.jsonl" 2>/dev/null
  status=$?
  set -e
  read -r peak seconds < <(tail -1 "$work/time")
  echo
  echo "batch -j 4 ${memory:+--memory $memory }of the four files: status $status, peak $(( peak / 1024 )) MB," \
    "$seconds s, outputs $(du -sb "$work/batch" | cut -f1) bytes"
  sed 's/"path":"[^"]*\/\([^"/]*\)"/"path":"\1"/; s/,"output".*"status"/ status/; s/,"parts".*"message"/ message/' \
    "$work/report.jsonl"
done
