#!/usr/bin/env bash
# Renders kelvara.svg into the PNG sizes that the desktop's icon theme uses (kept in the tree, so
# building needs no SVG renderer). Run it after changing the SVG; it needs librsvg2-bin.
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || {
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
}
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" kelvara.svg -o "kelvara-$size.png"
done
