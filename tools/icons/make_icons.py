#!/usr/bin/env python3
"""Draws the web app's icons: the splash screen's ball over its hole on the splash's blue.

    tools/icons/make_icons.py OUT_DIR     writes icon-192.png, icon-512.png, icon-maskable-512.png

The plain icons are rounded squares with clear corners; the maskable one fills its square and keeps
the picture inside the middle 80 % that every launcher's mask leaves. Edges are anti-aliased by each
shape's distance to the pixel's centre, so no library is needed.
"""
import math
import pathlib
import struct
import sys
import zlib

BACKGROUND = (0x2B, 0x31, 0x50)  # the splash screen's colours (assets/Scenes/Boot.json)
BALL = (0xFF, 0xD2, 0x3A)
HOLE = (0x11, 0x14, 0x2A)
RIM = (0x5A, 0x61, 0x8C)


def coverage(distance):
    """How much of a pixel a shape covers, from the signed distance (pixels) of its centre."""
    return min(1.0, max(0.0, 0.5 - distance))


def draw(size, maskable):
    # The motif in units of the square's side: a hole (an ellipse with a rim) under a ball.
    scale = 0.8 if maskable else 1.0
    def at(v):
        return 0.5 + (v - 0.5) * scale
    cx = size * 0.5
    hole_y, hole_a, hole_b = size * at(0.68), size * 0.30 * scale, size * 0.095 * scale
    ball_y, ball_r = size * at(0.43), size * 0.22 * scale
    corner = size * 0.18
    rows = []
    for y in range(size):
        row = bytearray([0])  # PNG filter: none
        py = y + 0.5
        for x in range(size):
            px = x + 0.5
            colour = list(BACKGROUND)
            # The hole: its rim, then its dark inside.
            e = math.hypot((px - cx) / hole_a, (py - hole_y) / hole_b)
            d = (e - 1) * hole_b
            for c, k in ((RIM, coverage(d)), (HOLE, coverage(d + size * 0.008))):
                colour = [a + (b - a) * k for a, b in zip(colour, c)]
            d = math.hypot(px - cx, py - ball_y) - ball_r
            k = coverage(d)
            colour = [a + (b - a) * k for a, b in zip(colour, BALL)]
            alpha = 1.0
            if not maskable:
                # Rounded corners: the distance outside the square shrunk by the corner's radius.
                qx = max(abs(px - cx) - (cx - corner), 0)
                qy = max(abs(py - cx) - (cx - corner), 0)
                alpha = coverage(math.hypot(qx, qy) - corner)
            row += bytes(round(v) for v in colour) + bytes([round(alpha * 255)])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(width, height, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


ICONS = [("icon-192.png", 192, False), ("icon-512.png", 512, False), ("icon-maskable-512.png", 512, True)]


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, size, maskable in ICONS:
        (out / name).write_bytes(draw(size, maskable))
    return 0


if __name__ == "__main__":
    sys.exit(main())
