#!/usr/bin/env bash
# The outputs of both editions on every MIDI file of a folder, one SHA-256 a case: fretzdos under flag
# sets that together use every flag (standard output, a -n file, -w with input fed), and the windowed
# edition's temporary file under settings of its option panel.
#   output_digests.sh record <fretzdos> <fretz_tab_text> <MIDI folder> <digest folder>
#   output_digests.sh check  <fretzdos> <fretz_tab_text> <MIDI folder> <digest folder>
# record writes <digest folder>/fretzdos.sha256 and fretz.sha256; check compares with them and prints
# the cases that differ. Each line: file (relative to the MIDI folder), flags, exit status, digest,
# separated by tabs. Exit status 77 (skipped) when the MIDI folder is absent.
set -euo pipefail
[ $# -eq 5 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
mode=$1 fretzdos=$(realpath "$2") fretz=$(realpath "$3") midi=$4 digests=$(realpath "$5")
case "$mode" in record|check) ;; *) echo "unknown mode '$mode'" >&2; exit 2 ;; esac
if [ ! -d "$midi" ]; then echo "no MIDI folder at $midi: skipped"; exit 77; fi
midi=$(realpath "$midi")
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\n%.0s' {1..40} >"$work/returns"  # for -w: forty RETURNs, then the end of input

# OUT stands for a -n file in the work folder; its bytes come first in the digest, then standard output.
fretzdos_sets=(
  ""
  "-h -l -s -a"
  "-d"
  "-d -o -f -h -l -s"
  "-r -c 10 -a"
  "-f -t 5 -g 1 -h"
  "-o -t -12 -g 2 -c 50 -l"
  "-p -a -d"
  "-p -h"
  "-g 3 -t 40 -c 13 -s -F"
  "-t -40 -a -f -c 80"
  "-w -h -l"
  "-n OUT -h -l -s -a"
  "-d -n OUT -r -P"
  "-v -d"
  "-c 9"
)
fretz_sets=(
  ""
  "h l s a"
  "d"
  "p a h"
  "f g=4 u=-2,0,0,0,0,-2 c=13 t=-30 h"
  "r o c=1 t=30 g=2 a"
  "d o c=26 g=3 t=7 l s"
)

digest() { sha256sum | cut -d' ' -f1; }

mapfile -d '' files < <(cd "$midi" && find . -type f \( -name '*.mid' -o -name '*.MID' \) -printf '%P\0' | sort -z)

run_fretzdos() {  # file, flags
  local file=$1 flags=$2 status=0 args=() out="$work/out.txt"
  read -r -a args <<<"${flags//OUT/$out}"
  rm -f "$out"
  (cd "$midi" && "$fretzdos" "${args[@]}" "$file" <"$work/returns" >"$work/stdout.txt") || status=$?
  local sum
  if [[ $flags == *OUT* ]]; then
    sum=$({ cat "$out" 2>/dev/null || true; printf '\n--- standard output ---\n'; cat "$work/stdout.txt"; } | digest)
  else
    sum=$(digest <"$work/stdout.txt")
  fi
  printf '%s\t%s\t%d\t%s\n' "$file" "$flags" "$status" "$sum"
}

run_fretz() {  # file, settings
  local file=$1 flags=$2 status=0 args=()
  read -r -a args <<<"$flags"
  (cd "$midi" && "$fretz" "$work" "$file" "${args[@]}" >"$work/tab.txt") || status=$?
  printf '%s\t%s\t%d\t%s\n' "$file" "$flags" "$status" "$(digest <"$work/tab.txt")"
}

for file in "${files[@]}"; do
  for flags in "${fretzdos_sets[@]}"; do run_fretzdos "$file" "$flags"; done
done >"$work/fretzdos.sha256"
for file in "${files[@]}"; do
  for flags in "${fretz_sets[@]}"; do run_fretz "$file" "$flags"; done
done >"$work/fretz.sha256"

if [ "$mode" = record ]; then
  cp "$work/fretzdos.sha256" "$work/fretz.sha256" "$digests/"
  echo "recorded $(wc -l <"$work/fretzdos.sha256") fretzdos and $(wc -l <"$work/fretz.sha256") fretz cases"
  exit 0
fi
status=0
for name in fretzdos fretz; do
  if ! diff -u "$digests/$name.sha256" "$work/$name.sha256" >"$work/$name.diff"; then
    echo "$name: $(grep -c '^+[^+]' "$work/$name.diff") cases differ from $digests/$name.sha256:"
    grep '^[-+][^-+]' "$work/$name.diff" | head -n 40
    status=1
  fi
done
[ $status -eq 0 ] && echo "all $(cat "$digests"/*.sha256 | wc -l) cases match"
exit $status
