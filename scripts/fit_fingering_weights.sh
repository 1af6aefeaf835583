#!/usr/bin/env bash
# Refits the fingering's weights to the human tabs (score/fingering_weights.h says how): builds
# a Release tree, prints the agreement now, the held-out figures by source and, last, the
# weights to paste into score/fingering_weights.h.
#   fit_fingering_weights.sh [TABS_FOLDER]
# TABS_FOLDER defaults to ../shared/tabs beside the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$root/../shared/tabs}
build=${FIT_BUILD_DIR:-$root/build-fit}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=ON >/dev/null
cmake --build "$build" --target fretwright_fingering_fit >/dev/null
"$build/bench/fretwright_fingering_fit" "$folder"
