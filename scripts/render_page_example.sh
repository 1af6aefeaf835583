#!/usr/bin/env bash
# The web page of examples/example.mid as headless Chromium shows it, for the README.
#   render_page_example.sh [FRETWRIGHT]   (default: build/fretwright/fretwright)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fretwright=${1:-$root/build/fretwright/fretwright}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fretwright" convert -q "$root/examples/example.mid" -o "$work/example.html"
mkdir -p "$root/docs"
node "$root/scripts/page_in_chromium.mjs" screenshot "$work/example.html" "$root/docs/example-page.png"
echo "wrote $root/docs/example-page.png"
