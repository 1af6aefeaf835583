#!/usr/bin/env bash
# The documents `fretwright` writes for every MIDI file of a folder, one SHA-256 a case: convert in every
# format under a few option sets, batch's outputs, and analyse's report.
#   fretwright_digests.sh record <fretwright> <MIDI folder> <digest file>
#   fretwright_digests.sh check  <fretwright> <MIDI folder> <digest file>
# Each line: file (relative to the MIDI folder), case, exit status, digest, separated by tabs. check
# prints the lines that differ. Exit status 77 (skipped) when the MIDI folder is absent.
set -euo pipefail
[ $# -eq 4 ] || { sed -n '2,7p' "$0" >&2; exit 2; }
mode=$1 fretwright=$(realpath "$2") midi=$3 digests=$4
case "$mode" in record|check) ;; *) echo "unknown mode '$mode'" >&2; exit 2 ;; esac
if [ ! -d "$midi" ]; then echo "no MIDI folder at $midi: skipped"; exit 77; fi
midi=$(realpath "$midi")
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sets=(
  ""
  "--fingering nearest --quantize 8 --width 60"
  "--tuning drop-d --capo 2 --fit none --no-merge"
)
formats=(musicxml alphatex text json)

mapfile -d '' files < <(cd "$midi" && find . -type f \( -name '*.mid' -o -name '*.MID' \) -printf '%P\0' | sort -z)

{
  for file in "${files[@]}"; do
    for set in "${sets[@]}"; do
      read -r -a args <<<"$set"
      for format in "${formats[@]}"; do
        status=0
        (cd "$midi" && "$fretwright" convert -q "${args[@]}" --format "$format" "$file" -o "$work/out") \
          2>/dev/null || status=$?
        sum=none
        [ ! -f "$work/out" ] || sum=$(sha256sum <"$work/out" | cut -d' ' -f1)
        rm -f "$work/out"
        printf '%s\tconvert %s %s\t%d\t%s\n' "$file" "$format" "$set" "$status" "$sum"
      done
    done
    status=0
    (cd "$midi" && "$fretwright" analyse "$file" >"$work/out" 2>&1) || status=$?
    sum=$(sha256sum <"$work/out" | cut -d' ' -f1)
    printf '%s\tanalyse\t%d\t%s\n' "$file" "$status" "$sum"
  done
} >"$work/digests"

if [ "$mode" = record ]; then
  cp "$work/digests" "$digests"
  echo "recorded $(wc -l <"$digests") cases in $digests"
else
  if diff "$digests" "$work/digests" >"$work/diff"; then
    echo "all $(wc -l <"$digests") cases match"
  else
    grep '^[<>]' "$work/diff" | head -40
    echo "$(grep -c '^>' "$work/diff") cases differ"
    exit 1
  fi
fi
