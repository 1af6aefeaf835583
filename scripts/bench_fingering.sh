#!/usr/bin/env bash
# Fingering speed and memory: builds a Release tree, runs the in-process Google Benchmark of the
# fingering and the score pipeline, then times the whole program (fretwright convert to JSON) on
# generated files of 100,000 and 1,000,000 notes and prints notes a second (wall clock, best of
# three), the user CPU time of that run and peak memory.
#   bench_fingering.sh [benchmark options, e.g. --benchmark_filter=Optimal]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=ON >/dev/null
cmake --build "$build" --target fretwright fretwright_fingering_bench fretwright_bench_midi >/dev/null

"$build/bench/fretwright_fingering_bench" "$@"

data="$build/bench-data"
mkdir -p "$data"
echo
echo "whole program: fretwright convert --fit none FILE -o OUT.json (one core)"
for notes in 100000 1000000; do
  midi="$data/fingering-$notes.mid"
  [ -f "$midi" ] || "$build/bench/fretwright_bench_midi" "$notes" "$midi" >/dev/null
  best=""
  for run in 1 2 3; do
    stats=$( { /usr/bin/time -f "%e %U %M" "$build/fretwright/fretwright" convert --fit none -q "$midi" \
               -o "$data/fingering-$notes.json" ; } 2>&1 | tail -1 )
    seconds=${stats%% *}
    if [ -z "$best" ] || awk -v a="$seconds" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$stats; fi
  done
  read -r seconds user kilobytes <<<"$best"
  awk -v n="$notes" -v s="$seconds" -v u="$user" -v k="$kilobytes" \
    'BEGIN { printf "  %8d notes: %6.3f s (user %5.2f s), %10.0f notes/s, peak memory %7.1f MB (%.0f bytes a note)\n",
             n, s, u, (s > 0 ? n / s : 0), k / 1024, k * 1024 / n }'
done
