#!/usr/bin/env python3
"""Writes the game's procedural textures as PNG (pure Python, so the bytes are the same everywhere).

  make_textures.py OUT_DIR          write every texture
  make_textures.py --check DIR      exit 1 when a texture in DIR differs from what this script makes
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, rows):
    """rows: top row first, each a list of (r, g, b, a) bytes."""
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def radial(size, fn):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = math.hypot((x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5)
            row.append(tuple(int(round(min(max(v, 0.0), 1.0) * 255)) for v in fn(r)))
        rows.append(row)
    return png(size, size, rows)


def blob_shadow():
    # White with a soft radial alpha; the shadow material's colour makes it dark.
    return radial(64, lambda r: (1, 1, 1, 1 - smoothstep(0.2, 0.5, r)))


def hole_rim():
    # Around an opening of radius 0.4 (in texture units): a thin light lip, then a soft dark ring
    # that sinks the ground into the hole. Inside the opening the hole's stencil hides it anyway.
    def fn(r):
        if r < 0.395:
            return (0, 0, 0, 0)
        lip = 1 - smoothstep(0.405, 0.425, r)
        shade = (1 - smoothstep(0.41, 0.5, r)) * 0.45
        a = max(lip * 0.75, shade)
        g = lip * 0.75 / a if a > 0 else 0
        return (g, g, g, a)

    return radial(128, fn)


def hole_pit():
    # The pit's wall from the rim (top row, v = 1) to the floor (v = 0): dim at the lip, black deep down.
    h = 64
    rows = []
    for y in range(h):
        depth = y / (h - 1)  # 0 at the rim
        v = 0.30 * (1 - smoothstep(0.0, 0.7, depth)) ** 1.6
        px = (int(round(v * 255 * 0.9)), int(round(v * 255 * 0.92)), int(round(v * 255)), 255)
        rows.append([px] * 4)
    return png(4, h, rows)


def checker():
    # The finish strip: 20 x 2 squares of 8 pixels.
    cell, cols, lines = 8, 20, 2
    rows = []
    for y in range(cell * lines):
        row = []
        for x in range(cell * cols):
            on = ((x // cell) + (y // cell)) % 2 == 0
            row.append((250, 250, 250, 255) if on else (24, 24, 30, 255))
        rows.append(row)
    return png(cell * cols, cell * lines, rows)


def confetti_strip():
    # A paper strip, twice as tall as wide, with soft edges: spinning, it flips like paper.
    size = 64
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = abs(x + 0.5 - size / 2) - 12, abs(y + 0.5 - size / 2) - 26
            edge = max(dx, dy)
            a = int(round(255 * (1 - smoothstep(-1.0, 1.0, edge))))
            row.append((255, 255, 255, a))
        rows.append(row)
    return png(size, size, rows)


def confetti_star():
    # A five-pointed star; the fill test is by angle, the edge soft over a pixel.
    size = 64
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5 - size / 2, size / 2 - (y + 0.5)
            r = math.hypot(px, py)
            ang = math.atan2(py, px) - math.pi / 2
            k = (ang % (2 * math.pi / 5)) / (2 * math.pi / 5)
            reach = 12 + 17 * abs(1 - 2 * k) ** 1.6  # 12 in the notches, 29 at the points
            a = int(round(255 * (1 - smoothstep(reach - 1, reach + 1, r))))
            row.append((255, 255, 255, a))
        rows.append(row)
    return png(size, size, rows)


TEXTURES = {"BlobShadow.png": blob_shadow, "HoleRim.png": hole_rim, "HolePit.png": hole_pit, "Checker.png": checker,
            "ConfettiStrip.png": confetti_strip, "ConfettiStar.png": confetti_star}


def main(argv):
    check = len(argv) == 3 and argv[1] == "--check"
    if len(argv) != 2 and not check:
        print(__doc__)
        return 2
    out = Path(argv[-1])
    bad = 0
    for name, make in TEXTURES.items():
        data = make()
        path = out / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                print(f"{path}: differs from tools/textures/make_textures.py; rerun it", file=sys.stderr)
                bad += 1
        else:
            out.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
