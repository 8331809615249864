#!/usr/bin/env python3
"""Builds the screens' UI atlas (assets/UI/Screens.png and Screens.atlas.json) from the SVG sources
in tools/ui_atlas/svg. Each source is rendered at its own size with rsvg-convert (librsvg2-bin) and
the cells are packed in rows with ImageMagick. A source's first line may carry a nine-slice border:
<!-- border L B R T -->. The order of the sprites is the order of SPRITES: the rich text addresses
the first two by index (0 the gem, 1 the video icon). SkinText.atlas.json lists a few of the same
sprites for the skin cells' texts, whose sprite 0 is the video icon.

Run: tools/ui_atlas/make_ui_atlas.py   (writes into assets/UI)
"""
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT_DIR = os.path.join(ROOT, "assets", "UI")
ATLAS_WIDTH = 1024
PAD = 4

# Rich-text sprite indices depend on this order: gem first, video second.
SPRITES = ["gem", "video", "gear", "music", "sound", "vibration", "close", "play", "star", "star_empty",
           "lock", "hand", "check", "arrow_left", "arrow_right", "ring", "dot", "panel", "button",
           "pill", "bar_bg", "bar_fill", "strike", "heart", "badge", "gem_pink", "shirt", "rays", "glow",
           "fever_ring", "bolt"]

# The skin cells' rich text: sprite 0 the video icon, then the gems by name.
SKIN_TEXT_SPRITES = ["video", "gem_pink", "gem"]


def svg_size(text):
    m = re.search(r'<svg[^>]*\bwidth="(\d+)"[^>]*\bheight="(\d+)"', text)
    if not m:
        sys.exit("an svg source needs width and height")
    return int(m.group(1)), int(m.group(2))


def main():
    cells = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in SPRITES:
            path = os.path.join(HERE, "svg", name + ".svg")
            with open(path) as f:
                text = f.read()
            w, h = svg_size(text)
            m = re.search(r"<!-- border (\d+) (\d+) (\d+) (\d+) -->", text)
            border = [int(v) for v in m.groups()] if m else None
            png = os.path.join(tmp, name + ".png")
            subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", png, path], check=True)
            cells.append((name, w, h, border, png))

        # Shelf packing in the listed order.
        x = y = PAD
        row = 0
        placed = []
        for name, w, h, border, png in cells:
            if x + w + PAD > ATLAS_WIDTH:
                x = PAD
                y += row + PAD
                row = 0
            placed.append((name, x, y, w, h, border, png))
            x += w + PAD
            row = max(row, h)
        height = y + row + PAD
        height = 1 << (height - 1).bit_length()

        cmd = ["convert", "-size", f"{ATLAS_WIDTH}x{height}", "xc:none"]
        for name, x, y, w, h, border, png in placed:
            cmd += [png, "-geometry", f"+{x}+{y}", "-composite"]
        cmd += ["-define", "png:exclude-chunks=date,time", "PNG32:" + os.path.join(OUT_DIR, "Screens.png")]
        subprocess.run(cmd, check=True)

    sprites = []
    for name, x, y, w, h, border, _ in placed:
        entry = {"Name": name, "Rect": [x, y, w, h]}
        if border:
            entry["Border"] = border
        sprites.append(entry)
    lines = ",\n".join("    " + json.dumps(s) for s in sprites)
    with open(os.path.join(OUT_DIR, "Screens.atlas.json"), "w") as f:
        f.write('{\n  "Texture": "UI/Screens.png",\n  "Sprites": [\n' + lines + "\n  ]\n}\n")
    # The skin cells' texts address the video icon as sprite 0: a second list over the same texture.
    by_name = {s["Name"]: s for s in sprites}
    lines = ",\n".join("    " + json.dumps(by_name[n]) for n in SKIN_TEXT_SPRITES)
    with open(os.path.join(OUT_DIR, "SkinText.atlas.json"), "w") as f:
        f.write('{\n  "Texture": "UI/Screens.png",\n  "Sprites": [\n' + lines + "\n  ]\n}\n")
    print(f"Screens.png {ATLAS_WIDTH}x{height}, {len(sprites)} sprites")


if __name__ == "__main__":
    main()
