#!/usr/bin/env bash
# Makes the cross-promotion clips in assets/Resources/CrossPromoVideos by recording Zarn Ball
# itself: the release runner plays a level headless with the autopilot (fixed seed, so every run
# is the same run), one screenshot per clip frame, and Debian's ffmpeg encodes the frames into a
# small H.264 clip that loops. Different levels bring different colour schemes and pieces, and each
# clip has its own gameplay type (ball, running character, log) through the scratch prefs.
#   tools/promo_video/make_clips.sh            (builds the release runner first if missing)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

bin=${ZARNBALL:-build/release/src/app/zarnball}
out=assets/Resources/CrossPromoVideos
fps=12          # clip frames a second
seconds=2.5     # clip length
start=1.5       # game seconds into the level where the clip begins
width=180 height=320

[ -x "$bin" ] || { cmake --preset release >/dev/null && cmake --build --preset release -j 4 --target zarnball; }
command -v ffmpeg >/dev/null || { echo "make_clips: ffmpeg is missing (apt-get install ffmpeg)" >&2; exit 1; }

# name level seed gameplay-type
clips=("Zarn_Red 3 7 0" "Zarn_Bonus -1 3 1" "Zarn_Long 14 5 2")
frames=$(awk -v f="$fps" -v s="$seconds" 'BEGIN { printf "%d", f * s }')
for clip in "${clips[@]}"; do
  read -r name level seed gameplay <<<"$clip"
  work=$(mktemp -d)
  for ((i = 0; i < frames; i++)); do
    at=$(awk -v s="$start" -v i="$i" -v f="$fps" 'BEGIN { printf "%.4f", s + i / f }')
    last=$(awk -v a="$at" 'BEGIN { printf "%d", a * 60 + 2 }')
    mkdir -p "$work/data"
    printf '{"float": {}, "int": {"GAMEPLAY_TYPE": %d}, "string": {}}\n' "$gameplay" >"$work/data/prefs.json"
    SDL_VIDEODRIVER=offscreen "$bin" --headless --autopilot --level "$level" --seed "$seed" \
      --width $((width * 2)) --height $((height * 2)) --frames "$last" --screenshot-at "$at" \
      --screenshot "$work/$(printf 'f%03d.png' "$i")" --data-dir "$work/data" >/dev/null 2>&1
    rm -rf "$work/data"
  done
  ffmpeg -loglevel error -y -framerate "$fps" -i "$work/f%03d.png" -vf "scale=${width}:${height}" \
    -c:v libx264 -preset veryslow -crf 30 -pix_fmt yuv420p -g "$frames" -movflags +faststart -an \
    "$out/$name.mp4"
  rm -rf "$work"
  echo "make_clips: $out/$name.mp4 $(stat -c %s "$out/$name.mp4") bytes, $frames frames"
done
