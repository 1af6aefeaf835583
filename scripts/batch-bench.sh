#!/usr/bin/env bash
# The batch benchmark: builds fretwright as a Release build in its own folder, generates a
# collection of 10,000 MIDI files of mixed sizes (kept for later runs) and converts it with
# -j 1 and -j N on N CPUs.
#   batch-bench.sh [--files N] [--jobs 1,2,4,8] [--runs N] [--format F]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=ON >/dev/null
cmake --build "$build" --target fretwright fretwright_batch_bench >/dev/null
exec "$build/bench/fretwright_batch_bench" --fretwright "$build/fretwright/fretwright" --data "$build/bench-data" "$@"
