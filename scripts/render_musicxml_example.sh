#!/usr/bin/env bash
# Renders MusicXML as MuseScore prints it, for the README: fretwright writes the MusicXML, MuseScore 3
# the PDF, pdftoppm the PNG of the page's top. Two pictures: examples/example.mid, and a real guitar
# study from the shared MIDI collection (Carcassi, Op. 60 No. 3, from the Mutopia Project; public domain).
#   render_musicxml_example.sh [FRETWRIGHT [MIDI_FOLDER]]
#   (defaults: build/fretwright/fretwright, ../shared/midi)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fretwright=${1:-$root/build/fretwright/fretwright}
midi=${2:-$root/../shared/midi}
study=$midi/mutopia-guitar/CarcassiM/O60/carcassi-op60-03/carcassi-op60-03.mid
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/docs"

# render NAME MIDI Y HEIGHT: the first page at 110 dots an inch is 910 by 1286 pixels; the band
# from Y of HEIGHT pixels goes to docs/NAME.png.
render() {
  "$fretwright" convert "$2" -o "$work/$1.musicxml"
  QT_QPA_PLATFORM=offscreen mscore3 -o "$work/$1.pdf" "$work/$1.musicxml" >/dev/null 2>&1
  pdftoppm -png -r 110 -f 1 -l 1 -x 0 -y "$3" -W 910 -H "$4" -singlefile "$work/$1.pdf" "$work/$1"
  mv "$work/$1.png" "$root/docs/$1.png"
  echo "wrote $root/docs/$1.png"
}

render example-musicxml "$root/examples/example.mid" 30 380
render study-musicxml "$study" 100 560
