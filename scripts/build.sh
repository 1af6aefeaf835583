#!/usr/bin/env bash
# One entry point for the README's two commands.
#   build.sh example   install, build, convert examples/example.mid
#   build.sh test      install, build, run every test (plain and sanitized), fuzz briefly
# Each mode builds in folders of its own with every option it needs given explicitly, so neither
# depends on what ran before. FRETWRIGHT_WARNINGS_AS_ERRORS=1 (CI) turns warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-example}
jobs=$(nproc)

if [ "${FRETWRIGHT_SKIP_INSTALL:-0}" != 1 ]; then bash scripts/install-deps.sh; fi

werror=OFF
if [ "${FRETWRIGHT_WARNINGS_AS_ERRORS:-0}" = 1 ]; then werror=ON; fi

configure_and_build() {  # folder, extra cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror "$@"
  ninja -C "$dir" -j "$jobs"
}

case "$mode" in
  example)
    configure_and_build build-example -DCMAKE_BUILD_TYPE=Release -DFRETWRIGHT_TESTS=OFF
    # fretzdos ends with status 1 after a completed conversion.
    build-example/cli/fretzdos -h -a examples/example.mid || [ $? -eq 1 ]
    ;;
  test)
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRETWRIGHT_TESTS=ON -DFRETWRIGHT_SANITIZE=OFF
    (cd build && ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 900)
    configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DFRETWRIGHT_TESTS=ON -DFRETWRIGHT_SANITIZE=ON \
      -DFRETWRIGHT_BENCH=OFF
    (cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 900)
    if [ -f scripts/fuzz.sh ]; then bash scripts/fuzz.sh ci; fi
    ;;
  *)
    echo "usage: $0 example|test" >&2
    exit 2
    ;;
esac
