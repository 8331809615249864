#!/usr/bin/env python3
"""Renders every piece (Easy, Medium, Hard, Extra, Bonus) with the game and lays the frames out on one contact sheet PNG.

  tools/pieces/contact_sheet.py OUT.png [--bin PATH] [--jobs 4] [--only Easy_,Hard_Field]

Each piece is played alone (a stored level file holding only it) on the release build, headless;
the frame 3 s after the start shows the piece between the level number and the finish. Under each
frame: the piece's name, bodies and weight (as tools/pieces/level_weight.py counts them).
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_weight  # noqa: E402

ROOT = level_weight.ROOT
LEVEL = 30  # past the catalogue, so the stored level file is what is played
CROP = (0, 440)  # rows of the 540 x 960 frame that show the piece (above the hole)
SCALE = 2  # frames are shrunk by this
DIFF = {'Easy': 0, 'Medium': 1, 'Hard': 2, 'Extra': 3, 'Bonus': 4}

# 5 x 7 glyphs, a row a string, for the labels.
GLYPHS = {
    'A': '01110 10001 10001 11111 10001 10001 10001', 'B': '11110 10001 10001 11110 10001 10001 11110',
    'C': '01110 10001 10000 10000 10000 10001 01110', 'D': '11110 10001 10001 10001 10001 10001 11110',
    'E': '11111 10000 10000 11110 10000 10000 11111', 'F': '11111 10000 10000 11110 10000 10000 10000',
    'G': '01110 10001 10000 10111 10001 10001 01111', 'H': '10001 10001 10001 11111 10001 10001 10001',
    'I': '01110 00100 00100 00100 00100 00100 01110', 'J': '00111 00010 00010 00010 00010 10010 01100',
    'K': '10001 10010 10100 11000 10100 10010 10001', 'L': '10000 10000 10000 10000 10000 10000 11111',
    'M': '10001 11011 10101 10101 10001 10001 10001', 'N': '10001 10001 11001 10101 10011 10001 10001',
    'O': '01110 10001 10001 10001 10001 10001 01110', 'P': '11110 10001 10001 11110 10000 10000 10000',
    'Q': '01110 10001 10001 10001 10101 10010 01101', 'R': '11110 10001 10001 11110 10100 10010 10001',
    'S': '01111 10000 10000 01110 00001 00001 11110', 'T': '11111 00100 00100 00100 00100 00100 00100',
    'U': '10001 10001 10001 10001 10001 10001 01110', 'V': '10001 10001 10001 10001 10001 01010 00100',
    'W': '10001 10001 10001 10101 10101 10101 01010', 'X': '10001 10001 01010 00100 01010 10001 10001',
    'Y': '10001 10001 01010 00100 00100 00100 00100', 'Z': '11111 00001 00010 00100 01000 10000 11111',
    '0': '01110 10001 10011 10101 11001 10001 01110', '1': '00100 01100 00100 00100 00100 00100 01110',
    '2': '01110 10001 00001 00010 00100 01000 11111', '3': '11111 00010 00100 00010 00001 10001 01110',
    '4': '00010 00110 01010 10010 11111 00010 00010', '5': '11111 10000 11110 00001 00001 10001 01110',
    '6': '00110 01000 10000 11110 10001 10001 01110', '7': '11111 00001 00010 00100 01000 01000 01000',
    '8': '01110 10001 10001 01110 10001 10001 01110', '9': '01110 10001 10001 01111 00001 00010 01100',
    '_': '00000 00000 00000 00000 00000 00000 11111', ' ': '00000 00000 00000 00000 00000 00000 00000',
}


def read_png(path):
    """RGB rows of an 8-bit, non-interlaced RGB or RGBA PNG."""
    data = open(path, 'rb').read()
    pos, idat, w, h, channels = 8, b'', 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, color = struct.unpack('>IIBB', body[:10])
            if depth != 8 or color not in (2, 6):
                raise ValueError(f'{path}: only 8-bit RGB or RGBA')
            channels = 3 if color == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * channels
    prev = bytearray(stride)
    rows = []
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[i] for i in range(stride) if i % channels < 3) if channels == 4 else bytes(line))
        prev = line
    return w, rows


def write_png(path, w, rows):
    raw = b''.join(b'\0' + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, len(rows), 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def shot(piece, work, binary):
    d = os.path.join(work, piece)
    os.makedirs(d)
    level = '{"Level":%d,"Pieces":[{"Name":"%s","DiffIndex":%d}]}' % (LEVEL, piece, DIFF[piece.split('_')[0]])
    subprocess.run([os.path.join(ROOT, 'zarn'), 'levels', 'encode', level, os.path.join(d, 'LastLevelMeta_%d' % LEVEL)],
                   check=True, stdout=subprocess.DEVNULL)
    png = d + '.png'
    subprocess.run([binary, '--headless', '--level', str(LEVEL), '--data-dir', d, '--tap-at', '0.1',
                    '--screenshot', png, '--screenshot-at', '3', '--seconds', '3'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w, rows = read_png(png)
    # Box filter down by SCALE over the crop.
    cell = []
    for y in range(CROP[0], CROP[1] - SCALE + 1, SCALE):
        out = bytearray()
        for x in range(0, w - SCALE + 1, SCALE):
            for ch in range(3):
                s = sum(rows[y + dy][(x + dx) * 3 + ch] for dy in range(SCALE) for dx in range(SCALE))
                out.append(s // (SCALE * SCALE))
        cell.append(out)
    return cell


def stamp(canvas, x0, y0, text, size=2, color=(255, 255, 255)):
    for k, ch in enumerate(text.upper()):
        glyph = GLYPHS.get(ch, GLYPHS[' ']).split()
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit != '1':
                    continue
                for dy in range(size):
                    for dx in range(size):
                        x, y = x0 + (k * 6 + gx) * size + dx, y0 + gy * size + dy
                        if 0 <= y < len(canvas) and 0 <= x * 3 < len(canvas[y]):
                            canvas[y][x * 3:x * 3 + 3] = bytes(color)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('out')
    ap.add_argument('--bin', default=os.path.join(ROOT, 'build/release/src/app/zarnball'))
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--only', default='', help='comma-separated name prefixes')
    a = ap.parse_args()
    stats = level_weight.piece_stats(level_weight.pathlib.Path(ROOT) / 'assets/Resources')
    names = sorted(n for n in stats if n.split('_')[0] in DIFF and
                   (not a.only or any(n.startswith(p) for p in a.only.split(','))))
    work = tempfile.mkdtemp(prefix='zarn_sheet_')
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        cells = list(pool.map(lambda n: shot(n, work, a.bin), names))
    cw, ch = len(cells[0][0]) // 3, len(cells[0])
    label, pad, cols = 40, 8, 6
    rows_n = (len(names) + cols - 1) // cols
    width = cols * (cw + pad) + pad
    canvas = [bytearray(b'\x18\x18\x20' * width) for _ in range(rows_n * (ch + label + pad) + pad)]
    for i, (name, cell) in enumerate(zip(names, cells)):
        x0 = pad + (i % cols) * (cw + pad)
        y0 = pad + (i // cols) * (ch + label + pad)
        for y, row in enumerate(cell):
            canvas[y0 + y][x0 * 3:x0 * 3 + len(row)] = row
        bodies, weight = stats[name][:2]
        stamp(canvas, x0 + 2, y0 + ch + 4, name, 2)
        stamp(canvas, x0 + 2, y0 + ch + 22, f'{bodies} BODIES  WEIGHT {weight}', 2, (200, 200, 210))
    write_png(a.out, width, canvas)
    print(f'{a.out}: {len(names)} pieces')


if __name__ == '__main__':
    main()
