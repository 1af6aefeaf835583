#!/usr/bin/env bash
# The one-command benchmark: builds fretzdos and the benchmark tools as a Release build in their own
# folder, then converts generated files of 100,000 and 1,000,000 notes and prints the figures beside
# python3-mido's parse of the same files.
#   bench.sh [--runs N] [--no-mido]
#   bench.sh engine [Google Benchmark options]   in-process figures of the reader, placement, chord
#                                               recognition and tab writing, free of process start-up
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=ON >/dev/null
cmake --build "$build" --target fretzdos fretwright_bench fretwright_bench_midi fretwright_engine_bench >/dev/null
if [ "${1:-}" = engine ]; then
  shift
  exec "$build/bench/fretwright_engine_bench" "$@"
fi
# Paths relative to the project, so that the figures name no folder of the machine they ran on.
cd "$root"
exec "$(realpath --relative-to="$root" "$build")/bench/fretwright_bench" \
  --fretzdos "$(realpath --relative-to="$root" "$build/cli/fretzdos")" \
  --data "$(realpath --relative-to="$root" "$build/bench-data")" "$@"
