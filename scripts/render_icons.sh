#!/usr/bin/env bash
# Renders the application icon's PNG sizes from app/icons/io.tovalix.Tovalix.svg into
# app/icons/<N>x<N>.png. The PNGs are committed, so building needs no SVG renderer; run this
# (it needs rsvg-convert, from librsvg2-bin) after changing the drawing and commit the result.
set -euo pipefail
cd "$(dirname "$0")/../app/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "${size}x${size}.png" io.tovalix.Tovalix.svg
done
echo "rendered $(ls ./*x*.png | wc -l) sizes into app/icons/"
