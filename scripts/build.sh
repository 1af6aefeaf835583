#!/usr/bin/env bash
# One entry point for the README's two commands.
#   build.sh example   install, build, convert examples/example.mid
#   build.sh test      install, build, run every test (plain and sanitized), fuzz briefly
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-example}
jobs=$(nproc)

if [ "${FRETWRIGHT_SKIP_INSTALL:-0}" != 1 ]; then bash scripts/install-deps.sh; fi

configure_and_build() {  # folder, extra cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  ninja -C "$dir" -j "$jobs"
}

case "$mode" in
  example)
    configure_and_build build -DCMAKE_BUILD_TYPE=Release -DFRETWRIGHT_TESTS=OFF
    # fretzdos ends with status 1 after a completed conversion.
    build/cli/fretzdos -h -a examples/example.mid || [ $? -eq 1 ]
    ;;
  test)
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    (cd build && ctest --output-on-failure -j "$jobs" --timeout 300)
    configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DFRETWRIGHT_SANITIZE=ON -DFRETWRIGHT_BENCH=OFF
    (cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       ctest --output-on-failure -j "$jobs" --timeout 600)
    if [ -f scripts/fuzz.sh ]; then bash scripts/fuzz.sh ci; fi
    ;;
  *)
    echo "usage: $0 example|test" >&2
    exit 2
    ;;
esac
