#!/usr/bin/env bash
# Installs what building and testing FRETWRIGHT needs on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config python3 \
  libgtest-dev libbenchmark-dev \
  qt6-base-dev libgl-dev libfluidsynth-dev fluidsynth timgm6mb-soundfont \
  fonts-liberation xvfb xauth poppler-utils python3-mido \
  clang clang-format libclang-rt-14-dev \
  libxml2-utils libxml2-dev musescore3 desktop-file-utils qt6-svg-dev groff-base \
  chromium
# Node.js and npm come with the machine; Debian's are the fallback.
if ! command -v npm >/dev/null; then $SUDO apt-get install -y --no-install-recommends nodejs npm; fi
# The page renderer and the readers the tests check our files against, pinned by web/package-lock.json.
(cd web && npm ci --no-audit --no-fund)
