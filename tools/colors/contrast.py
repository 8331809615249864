#!/usr/bin/env python3
"""Contrast of every colour scheme of the game scene: blocks (the two item colours) against the
track (the ground), the track against the sky (the background) and the two block colours against
each other, as WCAG contrast ratios. The colour tables are read from
src/game/colors/color_controller.cpp, the scheme cycle and the bonus scheme from
assets/Scenes/Game.json. Exits 1 when a scheme's blocks fall under MIN_BLOCKS_ON_TRACK against
its track; the colour test (tests/game/colors) holds the same bound.

Run: tools/colors/contrast.py [--markdown]
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MIN_BLOCKS_ON_TRACK = 3.0


def tables():
    text = open(os.path.join(ROOT, "src/game/colors/color_controller.cpp")).read()
    out = {}
    for name in ("GroundColors", "WallColors", "BackgroundColors", "ItemColors"):
        m = re.search(r"ColorController::%s = \{(.*?)\};" % name, text, re.S)
        out[name] = [int(h, 16) for h in re.findall(r"Hex\(0x([0-9A-Fa-f]{6})\)", m.group(1))]
    return out


def scene():
    text = open(os.path.join(ROOT, "assets/Scenes/Game.json")).read()
    text = re.sub(r"^\s*//.*$", "", text, flags=re.M)
    for root in json.loads(text)["roots"]:
        for c in root.get("components", []):
            if c["type"] == "ColorController":
                return c
    sys.exit("no ColorController in the game scene")


def luminance(rgb):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def hexcolor(text):
    return int(text.lstrip("#")[:6], 16)


def main():
    t = tables()
    c = scene()
    rows = []
    for i, s in enumerate(c["Colors"]):
        rows.append(("scheme %d" % i, t["BackgroundColors"][s["Background"]], t["GroundColors"][s["GroundAndWall"]],
                     t["WallColors"][s["GroundAndWall"]], t["ItemColors"][s["Items0"]],
                     t["ItemColors"][s["Items1"]]))
    b = c["BonusLevelColorScheme"]
    rows.append(("bonus", hexcolor(b["Background"]), hexcolor(b["Ground"]), hexcolor(b["Wall"]), hexcolor(b["Item"]),
                 hexcolor(b["Item"])))
    bad = 0
    md = "--markdown" in sys.argv
    head = ["scheme", "sky", "track", "edge", "blocks", "blocks:track", "track:sky", "edge:track", "block:block"]
    print(("| " + " | ".join(head) + " |") if md else "  ".join("%-13s" % h for h in head))
    if md:
        print("|" + "---|" * len(head))
    for name, sky, ground, wall, i0, i1 in rows:
        worst = min(ratio(i0, ground), ratio(i1, ground))
        ok = worst >= MIN_BLOCKS_ON_TRACK
        bad += not ok
        cells = [name, "#%06X" % sky, "#%06X" % ground, "#%06X" % wall, "#%06X #%06X" % (i0, i1),
                 "%.2f%s" % (worst, "" if ok else " LOW"), "%.2f" % ratio(ground, sky), "%.2f" % ratio(wall, ground),
                 "%.2f" % ratio(i0, i1)]
        print(("| " + " | ".join(cells) + " |") if md else "  ".join("%-13s" % x for x in cells))
    if bad:
        print("%d scheme(s) with blocks under %.1f:1 against the track" % (bad, MIN_BLOCKS_ON_TRACK), file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
