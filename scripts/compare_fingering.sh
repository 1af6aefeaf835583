#!/usr/bin/env bash
# Compares the fingering strategies over a folder of MIDI files with the built program:
# playability of every part added up (fretwright analyse --total), and how optimal stands
# against nearest (how close it comes to human tabs: compare_human.sh).
#   compare_fingering.sh [FOLDER] [fretwright options]
# FOLDER defaults to ../shared/midi/mutopia-guitar beside the project; the options default to
# --fit none (standard tuning). FRETWRIGHT names the program (default: build/fretwright/fretwright).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$root/../shared/midi/mutopia-guitar}
[ $# -gt 0 ] && shift
options=("$@")
# shellcheck source=scripts/fretwright_program.sh
source "$root/scripts/fretwright_program.sh"
if [ ! -d "$folder" ]; then
  echo "$folder: no such folder" >&2
  exit 1
fi

table=$(find "$folder" -type f \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' \) -print0 | sort -z |
        xargs -0 "$program" analyse "${options[@]}" --total -- 2>/dev/null || true)
if [ -z "$table" ]; then
  echo "no MIDI file in $folder could be read" >&2
  exit 1
fi
printf '%s\n\n' "$table"
awk '
  /avoidable violations/ { av_o = $3; av_n = $4; av_l = $5 }
  /notes cut short/      { cu_o = $4; cu_n = $5 }
  /mean fret/            { mf_o = $3; mf_n = $4 }
  END {
    printf "optimal against nearest:\n"
    printf "  avoidable violations  %d (nearest %d, lowest %d)          target 0           %s\n", av_o, av_n, av_l, (av_o == 0 ? "met" : "MISSED")
    printf "  notes cut short       %d (nearest %d)                     target <= nearest  %s\n", cu_o, cu_n, (cu_o <= cu_n ? "met" : "MISSED")
    printf "  mean fret             %.3f (nearest %.3f)\n", mf_o, mf_n
  }' <<<"$table"
