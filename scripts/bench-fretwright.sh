#!/usr/bin/env bash
# fretwright's targets, each beside its floor and its peers, measured in one run:
#   - convert, one core, every format, on generated files: seconds, peak memory, bytes a note, the
#     floor (reading the input and writing as many bytes), time ratios between sizes; and with every core;
#   - start-up of one process against fretzdos's;
#   - batch over real files on 1, 2, 4, 8 cores, on tmpfs and on a disk, replacing its outputs;
#   - MuseScore 3's MIDI-to-MusicXML time and memory on the same files, when mscore3 is installed.
#   bench-fretwright.sh [--sizes "100000 1000000 5000000"] [--runs N] [--files N] [--jobs "1 2 4 8"]
#                       [--no-musescore] [--markdown FILE] [--quick]
#                       [--fretwright PATH --fretzdos PATH --generator PATH]
# Without the three paths it builds a Release tree in build-bench/. --quick (for CI) takes small sizes,
# one run and 40 files. --markdown writes the tables there as well (docs/benchmarks-fretwright.md).
# Wall seconds are the least of the runs (to the millisecond); memory is the peak resident set (GNU time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes="100000 1000000 5000000" runs=3 files=2000 jobs="1 2 4 8" musescore=1 markdown= quick=0
fretwright= fretzdos= generator=
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift ;;
    --runs) runs=$2; shift ;;
    --files) files=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --no-musescore) musescore=0 ;;
    --markdown) markdown=$2; shift ;;
    --quick) quick=1 sizes="2000 20000" runs=1 files=40 jobs="1 2" musescore=0 ;;
    --fretwright) fretwright=$2; shift ;;
    --fretzdos) fretzdos=$2; shift ;;
    --generator) generator=$2; shift ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$fretwright" ]; then
  build=${BENCH_BUILD_DIR:-$root/build-bench}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=ON >/dev/null
  cmake --build "$build" --target fretwright fretzdos fretwright_bench_midi >/dev/null
  fretwright=$build/fretwright/fretwright fretzdos=$build/cli/fretzdos generator=$build/bench/fretwright_bench_midi
fi
fretwright=$(realpath "$fretwright") fretzdos=$(realpath "$fretzdos") generator=$(realpath "$generator")
command -v mscore3 >/dev/null || musescore=0
export LC_ALL=C QT_QPA_PLATFORM=offscreen

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-fretwright.XXXXXX")        # the disk (or whatever TMPDIR is)
fast=$(mktemp -d /dev/shm/bench-fretwright.XXXXXX 2>/dev/null || mktemp -d)  # tmpfs
trap 'rm -rf "$work" "$fast"' EXIT
out=$work/report.md
: >"$out"
say() { printf '%s\n' "$*" | tee -a "$out"; }

# once CMD...: one run's wall seconds (to the millisecond) and peak (KiB), as "SECONDS KIB".
once() {
  local t0=$EPOCHREALTIME line
  /usr/bin/time -o "$work/time" -f '%M' "$@" >/dev/null 2>&1 || true
  local t1=$EPOCHREALTIME
  line=$(tail -1 "$work/time")
  awk -v a="$t0" -v b="$t1" -v k="$line" 'BEGIN{printf "%.3f %d\n", b - a, k}'
}
# least OLD NEW: the smaller of two "SECONDS KIB" (OLD may be empty), the larger peak.
least() {
  [ -n "$1" ] || { echo "$2"; return; }
  awk -v a="$1" -v b="$2" 'BEGIN{split(a, x, " "); split(b, y, " ");
    printf "%s %d\n", (y[1] < x[1] ? y[1] : x[1]), (y[2] > x[2] ? y[2] : x[2])}'
}
# measure CMD...: the least wall seconds over $runs runs and the largest peak (KiB), as "SECONDS KIB".
measure() {
  local best= r
  for ((r = 0; r < runs; r++)); do best=$(least "$best" "$(once "$@")"); done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a ~ /^[0-9.]+$/ && b > 0) printf "%.2f", a / b; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN{printf "%.1f", k / 1024}'; }
cores=$(nproc)
# The CPUs this process may use; first N: the first N of them, comma-separated.
cpus=$(awk '/^Cpus_allowed_list/{print $2}' /proc/self/status | tr ',' '\n' |
  awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }' | paste -sd' ')
first() { echo "$cpus" | cut -d' ' -f1-"$1" | tr ' ' ','; }
say "# fretwright benchmark"
say ""
say "$(date -u +%Y-%m-%d), $(uname -m), $cores cores allowed, $(nproc --all) on the machine; $runs runs, least wall time."
say "Reproduce: \`bash scripts/bench-fretwright.sh --sizes \"$sizes\" --runs $runs --files $files\`."

# --- convert, one core ---------------------------------------------------------------------------
declare -A seconds
say ""
say "## convert, one core (\`taskset -c CPU fretwright convert -j1 -q --format F in.mid -o out\`, with \`--max-input\` MiB for inputs over 16 MiB)"
say ""
say "Floor: \`cat in.mid >/dev/null; head -c BYTES /dev/zero >out\` for the same number of bytes. Target: MusicXML"
say "<= 1.2 s, JSON <= 0.35 s, alphaTex and text <= 0.5 s at 1,000,000 notes, each within 4 times its floor;"
say "at most 150 bytes of memory a note."
say ""
say "| notes | format | seconds | floor s | x floor | peak MB | bytes/note (memory) | output MB | all cores s |"
say "|---:|---|---:|---:|---:|---:|---:|---:|---:|"
for n in $sizes; do
  input=$work/gen-$n.mid
  "$generator" "$n" "$input" >/dev/null
  # Generated files of millions of notes are larger than the 16 MiB read by default.
  limit=$(($(stat -c %s "$input") / 1048576 + 1))
  [ "$limit" -ge 16 ] || limit=16
  for format in json musicxml alphatex text; do
    output=$fast/out-$n.$format
    read -r s k < <(measure taskset -c "$(first 1)" "$fretwright" convert -j1 -q --max-input "$limit" --format "$format" "$input" -o "$output")
    if [ ! -f "$output" ]; then  # refused, such as an input over the size a MIDI file may have
      why=$("$fretwright" convert -j1 -q --max-input "$limit" --format "$format" "$input" -o "$output" 2>&1 >/dev/null | head -1 | sed 's/^[^:]*: [^:]*: //' || true)
      seconds[$n,$format]=-
      say "| $n | $format | failed: $why | - | - | - | - | - | - |"
      continue
    fi
    bytes=$(stat -c %s "$output")
    read -r fs _ < <(measure taskset -c "$(first 1)" sh -c "cat '$input' >/dev/null; head -c $bytes /dev/zero >'$output.floor'")
    rm -f "$output.floor"
    read -r sj _ < <(measure "$fretwright" convert -q --max-input "$limit" --format "$format" "$input" -o "$output")
    rm -f "$output"
    seconds[$n,$format]=$s
    say "| $n | $format | $s | $fs | $(ratio "$s" "$fs") | $(mb "$k") | $(ratio $((k * 1024)) "$n") | $(mb $((bytes / 1024))) | $sj |"
  done
done
set -- $sizes
if [ $# -ge 2 ]; then
  say ""
  say "Time ratios between sizes (linear: about the ratio of the notes; target 9 to 11 for tenfold, 4.5 to 5.5 for fivefold):"
  say ""
  say "| sizes | json | musicxml | alphatex | text |"
  say "|---|---:|---:|---:|---:|"
  prev=$1
  shift
  for n in "$@"; do
    say "| $n / $prev | $(ratio "${seconds[$n,json]}" "${seconds[$prev,json]}") | $(ratio "${seconds[$n,musicxml]}" "${seconds[$prev,musicxml]}") | $(ratio "${seconds[$n,alphatex]}" "${seconds[$prev,alphatex]}") | $(ratio "${seconds[$n,text]}" "${seconds[$prev,text]}") |"
    prev=$n
  done
fi

# --- start-up ----------------------------------------------------------------------------------
starts=$((quick ? 50 : 500))
loop() {  # seconds for $starts runs of CMD
  local t0 t1
  t0=$(date +%s.%N)
  for ((i = 0; i < starts; i++)); do "$@" >/dev/null; done
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b - a}'
}
tiny=$work/tiny.mid
"$generator" 20 "$tiny" >/dev/null
w=$(loop "$fretwright" --version) z=$(loop "$fretzdos" -v)
c=$(loop "$fretwright" convert -q --format json "$tiny" -o "$fast/tiny.json")
x=$(loop "$fretwright" convert -q --format musicxml "$tiny" -o "$fast/tiny.musicxml")
say ""
say "## start-up ($starts processes each, one after another; target: fretwright within 1.5 times fretzdos)"
say ""
say "| command | ms a process | x fretzdos -v |"
say "|---|---:|---:|"
for row in "fretzdos -v:$z" "fretwright --version:$w" "fretwright convert 20 notes to JSON:$c" "fretwright convert 20 notes to MusicXML:$x"; do
  say "| ${row%%:*} | $(awk -v t="${row##*:}" -v n=$starts 'BEGIN{printf "%.2f", t * 1000 / n}') | $(ratio "${row##*:}" "$z") |"
done

# --- batch --------------------------------------------------------------------------------------
real=$root/../shared/midi/mutopia-guitar
if [ -d "$real" ]; then
  collection=$work/collection
  mkdir -p "$collection"
  mapfile -t pieces < <(find "$real" -name '*.mid' | sort)
  largest=${pieces[0]}
  for ((i = 0; i < files; i++)); do
    piece=${pieces[i % ${#pieces[@]}]}
    cp "$piece" "$collection/f$i.mid"
    [ "$(stat -c %s "$piece")" -gt "$(stat -c %s "$largest")" ] && largest=$piece
  done
  read -r _ single < <(measure "$fretwright" convert -q "$largest" -o "$fast/largest.musicxml")
  say ""
  say "## batch over $files real guitar files to MusicXML, outputs replaced (\`taskset -c CPUS fretwright batch -j N\` on N CPUs)"
  say ""
  say "Target: speed-up at least 0.7 N; memory at most N times the largest file's alone ($(mb "$single") MB)."
  say ""
  say "| where | N | seconds | files/s | speed-up | 0.7 N | peak MB |"
  say "|---|---:|---:|---:|---:|---:|---:|"
  for place in "tmpfs:$fast/batch" "disk:$work/batch"; do
    dir=${place#*:}
    "$fretwright" batch -j 1 "$collection" --out "$dir" >/dev/null 2>&1 || true  # outputs exist: each run replaces them
    # The job counts take turns, run after run, so that a drift of the machine's speed reaches all alike.
    declare -A best=()
    for ((r = 0; r < runs; r++)); do
      for n in $jobs; do
        [ "$n" -le "$cores" ] || continue
        best[$n]=$(least "${best[$n]:-}" "$(once taskset -c "$(first "$n")" "$fretwright" batch -j "$n" "$collection" --out "$dir")")
      done
    done
    one=
    for n in $jobs; do
      [ "$n" -le "$cores" ] || continue
      read -r s k <<<"${best[$n]}"
      [ -n "$one" ] || one=$s
      say "| ${place%%:*} | $n | $s | $(awk -v f="$files" -v s="$s" 'BEGIN{printf "%.0f", (s > 0 ? f / s : 0)}') | $(ratio "$one" "$s") | $(awk -v n="$n" 'BEGIN{printf "%.1f", 0.7 * n}') | $(mb "$k") |"
    done
  done
fi

# --- MuseScore 3 ---------------------------------------------------------------------------------
if [ "$musescore" = 1 ]; then
  say ""
  say "## MuseScore 3 on the same files (\`QT_QPA_PLATFORM=offscreen mscore3 -o out.musicxml in.mid\`, 120 s at most)"
  say ""
  say "| input | fretwright s | fretwright MB | MuseScore s | MuseScore MB |"
  say "|---|---:|---:|---:|---:|"
  for n in $sizes; do
    input=$work/gen-$n.mid
    read -r fs fk < <(measure "$fretwright" convert -q "$input" -o "$fast/m.musicxml")
    /usr/bin/time -o "$work/time" -f '%e %M' timeout 120 mscore3 -o "$fast/ms.musicxml" "$input" >/dev/null 2>&1 || true
    line=$(tail -1 "$work/time")
    ms=${line% *} mk=${line#* }
    [ -s "$fast/ms.musicxml" ] || ms="> 120 (stopped)"
    rm -f "$fast/ms.musicxml"
    say "| $n generated notes | $fs | $(mb "$fk") | $ms | $(mb "${mk:-0}") |"
    [ "$n" -ge 100000 ] && break  # larger ones take MuseScore longer than the bound
  done
  if [ -n "${collection:-}" ]; then
    mapfile -t some < <(ls "$collection" | head -25)
    read -r fs fk < <(measure sh -c "for f in ${some[*]}; do '$fretwright' convert -q '$collection/'\$f -o '$fast/m.musicxml'; done")
    /usr/bin/time -o "$work/time" -f '%e %M' sh -c "for f in ${some[*]}; do timeout 120 mscore3 -o '$fast/ms.musicxml' '$collection/'\$f; done" >/dev/null 2>&1 || true
    line=$(tail -1 "$work/time")
    say "| 25 real files, one process each | $fs | $(mb "$fk") | ${line% *} | $(mb "${line#* }") |"
  fi
fi

if [ -n "$markdown" ]; then cp "$out" "$markdown"; fi
