#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into their own folder and runs them.
#   fuzz.sh ci   [MIDI files or folders...]  each edition's run target and the score reader for
#                                           FUZZ_SECONDS (60) seconds each, the
#                                           argument scan and the chord lookup for a third of that each;
#                                           fails on any crash, hang (5 s per input), leak or overrun
#   fuzz.sh long [MIDI files or folders...]  all targets side by side until stopped (Ctrl-C) or a
#                                           finding; FUZZ_SECONDS (0 = no limit), FUZZ_JOBS workers
#                                           for each edition's target
# MIDI files named here (and examples/*.mid) join the generated seeds. The working corpus is kept in
# the build folder and grows from run to run; findings go to <build>/fuzz-artifacts/<target>/.
# FUZZ_OPTIONS adds libFuzzer options (e.g. FUZZ_OPTIONS="-max_len=65536").
# Reproduce one: <build>/fuzz/fuzz_<target> <file>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-ci}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(fretzdos_run fretz_run score_reader smf_tokenizer html_page command_line_args chord_lookup)

case "$mode" in
  ci) seconds=${FUZZ_SECONDS:-60} ;;
  long) seconds=${FUZZ_SECONDS:-0}; jobs=${FUZZ_JOBS:-$(( ($(nproc) + 3) / 4 ))} ;;
  *) echo "usage: $0 ci|long [MIDI files or folders...]" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFRETWRIGHT_FUZZ=ON -DFRETWRIGHT_WINDOWED=OFF -DFRETWRIGHT_TESTS=OFF -DFRETWRIGHT_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}" fretwright_fuzz_seeds

extra=()
for item in "$root"/examples/*.mid "$@"; do
  if [ -d "$item" ]; then
    while IFS= read -r -d '' f; do extra+=("$f"); done < <(find "$item" -type f \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.smf' \) -print0)
  elif [ -f "$item" ]; then
    extra+=("$item")
  fi
done
rm -rf "$build/fuzz-seeds"
"$build/fuzz/fretwright_fuzz_seeds" "$build/fuzz-seeds" "${extra[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
common=(-timeout=5 -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1)
read -r -a user_options <<<"${FUZZ_OPTIONS:-}"

run_target() {  # target, seconds, extra libFuzzer options...
  local target=$1 time=$2; shift 2
  local corpus="$build/fuzz-corpus/$target" artifacts="$build/fuzz-artifacts/$target/"
  local dict=()
  case $target in chord_lookup|command_line_args) ;; *) dict=(-dict="$root/fuzz/midi.dict") ;; esac
  mkdir -p "$corpus" "$artifacts"
  "$build/fuzz/fuzz_$target" "${common[@]}" -max_total_time="$time" "${dict[@]}" \
    -artifact_prefix="$artifacts" "${user_options[@]}" "$@" "$corpus" "$build/fuzz-seeds/$target"
}

target_seconds() {  # target: the chord lookup and the argument scan are small and get a third of the time
  if [ "$1" = chord_lookup ] || [ "$1" = command_line_args ]; then echo $(( seconds / 3 )); else echo "$seconds"; fi
}

status=0
if [ "$mode" = ci ]; then
  for target in "${targets[@]}"; do
    time=$(target_seconds "$target")
    echo "== fuzz_$target for ${time} s"
    log="$build/fuzz-$target.log"
    if run_target "$target" "$time" >"$log" 2>&1; then
      grep -E '^(stat::|Done )' "$log" || true
    else
      status=1
      grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED)' "$log" | tail -n 200
    fi
  done
else
  pids=()
  for target in "${targets[@]}"; do
    workers=$jobs
    case $target in chord_lookup|command_line_args) workers=1 ;; esac
    run_target "$target" "$(target_seconds "$target")" -fork="$workers" >"$build/fuzz-$target.log" 2>&1 &
    pids+=($!)
    echo "fuzz_$target: $workers workers, log $build/fuzz-$target.log"
  done
  trap 'kill "${pids[@]}" 2>/dev/null' INT TERM
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
fi
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a fault: see $build/fuzz-artifacts/" >&2
fi
exit "$status"
