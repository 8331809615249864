#!/bin/sh
# Draws the common UI atlas (Common.png, 256x128) with ImageMagick. The rectangles in
# Common.atlas.json match the cells drawn here; run again after changing either.
set -e
cd "$(dirname "$0")"
convert -size 256x128 xc:none \
  -fill '#ff4fa3' -stroke '#b0206a' -strokewidth 3 -draw "polygon 32,4 58,24 32,60 6,24" \
  -fill '#ffd0e8' -stroke none -draw "polygon 32,8 44,24 32,24 20,24" \
  -fill '#e9434f' -stroke none -draw "roundrectangle 68,10 124,54 10,10" \
  -fill white -draw "polygon 88,20 88,44 108,32" \
  -fill '#ff74c0' -stroke '#c2388a' -strokewidth 3 -draw "polygon 160,4 186,24 160,60 134,24" \
  -fill white -stroke none -draw "roundrectangle 192,0 255,63 16,16" \
  -fill white -draw "circle 32,96 32,66" \
  -fill '#ffd23f' -stroke '#d19a00' -strokewidth 2 \
  -draw "polygon 96,66 103,87 125,87 107,100 114,122 96,109 78,122 85,100 67,87 89,87" \
  -fill none -stroke "#2e9c4a" -strokewidth 9 -draw "stroke-linejoin round stroke-linecap round" -draw "polyline 138,96 152,110 180,80" \
  -define png:exclude-chunks=date,time PNG32:Common.png
