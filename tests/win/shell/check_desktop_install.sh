#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the desktop entry with
# desktop-file-validate and the icon files of the hicolor theme.
# Usage: check_desktop_install.sh BUILD_DIR PNGS(ON|OFF) SIZE...
set -euo pipefail
build=$1
pngs=$2
shift 2
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT

DESTDIR=$destdir cmake --install "$build" --prefix /usr > /dev/null
share=$destdir/usr/share
entry=$share/applications/fretz.desktop
desktop-file-validate "$entry"
grep -qx 'Exec=fretz %f' "$entry"
grep -qx 'MimeType=audio/midi;audio/x-midi;' "$entry"
grep -qx 'Icon=fretz' "$entry"
test -f "$share/icons/hicolor/scalable/apps/fretz.svg"
if [ -d "$share/pixmaps" ]; then
  echo "icon installed in pixmaps/ as well" >&2
  exit 1
fi

if [ "$pngs" != ON ]; then
  echo "PNG icons not built (no Qt 6 Svg): skipped" >&2
  exit 77
fi
for size in "$@"; do
  png=$share/icons/hicolor/${size}x${size}/apps/fretz.png
  # Width and height stand at bytes 16 to 23 of a PNG, in its IHDR chunk.
  read -r signature width height < <(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(24)
print(data[:8].hex(), *struct.unpack(">II", data[16:24]))' "$png")
  if [ "$signature" != 89504e470d0a1a0a ] || [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
    echo "$png: not a ${size}x${size} PNG" >&2
    exit 1
  fi
done
echo "desktop entry and icons installed and valid"
