#!/usr/bin/env bash
# Refits the fingering's weights to the human tabs (score/fingering_weights.h says how): builds
# a Release tree, prints the agreement now, the held-out figures by source and, last, the
# weights to paste into score/fingering_weights.h.
#   fit_fingering_weights.sh [TABS_FOLDER [--no-held-out] [--restarts N] [--keep TERM]...
#                            [--start SET.TERM=VALUE]...]
# TABS_FOLDER defaults to ../shared/tabs beside the project; --restarts N descends again from N
# points around the best (the figures fitted on rise, those held out fall: none by default);
# --keep leaves a term's weight as it is; --start sets one (SET: nylon, steel, electric or
# electric_lead) before the descent, which then starts from there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$root/../shared/tabs}
[ $# -gt 0 ] && shift
build=${FIT_BUILD_DIR:-$root/build-fit}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=ON >/dev/null
cmake --build "$build" --target fretwright_fingering_fit >/dev/null
"$build/bench/fretwright_fingering_fit" "$folder" "$@"
