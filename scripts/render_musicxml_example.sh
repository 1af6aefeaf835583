#!/usr/bin/env bash
# Renders the MusicXML of examples/example.mid as MuseScore prints it, for the README:
# fretwright writes the MusicXML, MuseScore 3 the PDF, pdftoppm the PNG of the page's top.
#   render_musicxml_example.sh [FRETWRIGHT]   (default: build/fretwright/fretwright)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fretwright=${1:-$root/build/fretwright/fretwright}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fretwright" convert "$root/examples/example.mid" -o "$work/example.musicxml"
QT_QPA_PLATFORM=offscreen mscore3 -o "$work/example.pdf" "$work/example.musicxml" >/dev/null 2>&1
# The first page at 110 dots an inch is 910 by 1286 pixels; the music fills its top.
pdftoppm -png -r 110 -f 1 -l 1 -x 0 -y 30 -W 910 -H 380 -singlefile "$work/example.pdf" "$work/example"
mkdir -p "$root/docs"
mv "$work/example.png" "$root/docs/example-musicxml.png"
echo "wrote $root/docs/example-musicxml.png"
