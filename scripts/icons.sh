#!/usr/bin/env bash
# Makes the icon's fixed sizes, data/icons/hicolor/<N>x<N>/apps/quorvane.png, from the scalable
# icon data/icons/hicolor/scalable/apps/quorvane.svg. Run it after changing the SVG and commit
# the PNG files with it: the build takes them as they are (installed in the hicolor theme and
# built into the desktop program). Needs rsvg-convert (scripts/install-deps.sh installs it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$root/data/icons/hicolor"
if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "icons.sh: rsvg-convert is missing (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --output "$icons/${size}x${size}/apps/quorvane.png" \
    "$icons/scalable/apps/quorvane.svg"
done
echo "icons.sh: data/icons/hicolor/{16,22,24,32,48,64,128,256} made"
