#!/usr/bin/env python3
"""Writes the protected object's meshes: one eighth of the ball (the shattered ball is eight of
them, turned) and the spiked log (sub-mesh 0 the wood, sub-mesh 1 the spikes).

    python3 tools/protect_ball/make_meshes.py    # from the repository root
"""
import json
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "Resources", "ProtectBall", "Meshes")
BALL_RADIUS = 0.06          # the intact ball's visual is the unit sphere at scale 0.12
LOG_RADIUS, LOG_LENGTH = 0.04, 0.26
SPIKE_LENGTH, SPIKE_BASE = 0.026, 0.011
SPIKE_RINGS, SPIKES_PER_RING = 5, 6


class Mesh:
    def __init__(self):
        self.p, self.n, self.uv, self.i, self.subs = [], [], [], [], []
        self._start = 0

    def vert(self, p, n, uv=(0, 0)):
        self.p.append(p)
        self.n.append(n)
        self.uv.append(uv)
        return len(self.p) - 1

    def tri(self, a, b, c):
        self.i += [a, b, c]

    def flat_tri(self, a, b, c):
        """A triangle with its own vertices and face normal; wound so the normal faces out."""
        n = norm(cross(sub(b, a), sub(c, a)))
        self.tri(self.vert(a, n), self.vert(b, n), self.vert(c, n))

    def end_sub(self):
        self.subs.append([self._start, len(self.i) - self._start])
        self._start = len(self.i)

    def write(self, name):
        r = lambda v: round(v, 5)
        doc = {"Positions": [r(c) for v in self.p for c in v], "Normals": [r(c) for v in self.n for c in v],
               "Uvs": [r(c) for v in self.uv for c in v], "Indices": self.i, "SubMeshes": self.subs}
        with open(os.path.join(OUT, name + ".json"), "w") as f:
            json.dump(doc, f, separators=(", ", ": "))
            f.write("\n")


def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def norm(a):
    l = math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2) or 1
    return (a[0] / l, a[1] / l, a[2] / l)


def facing_out(m, a, b, c, centre):
    """Adds a flat triangle wound so that its normal points away from `centre`."""
    n = cross(sub(b, a), sub(c, a))
    mid = mul(add(add(a, b), c), 1 / 3)
    if sum(x * y for x, y in zip(n, sub(mid, centre))) < 0:
        b, c = c, b
    m.flat_tri(a, b, c)


def ball_piece():
    """The octant x, y, z >= 0 of the ball: a curved patch and three flat quarter discs."""
    m, steps, r = Mesh(), 6, BALL_RADIUS
    inner = (r * 0.2, r * 0.2, r * 0.2)  # a point inside the piece, to orient the faces
    grid = {}
    for a in range(steps + 1):          # polar angle from +Y
        for b in range(steps + 1):      # azimuth from +X to +Z
            th, ph = a / steps * math.pi / 2, b / steps * math.pi / 2
            d = (math.sin(th) * math.cos(ph), math.cos(th), math.sin(th) * math.sin(ph))
            grid[a, b] = m.vert(mul(d, r), d, (b / steps, a / steps))
    for a in range(steps):
        for b in range(steps):
            q = [grid[a, b], grid[a + 1, b], grid[a + 1, b + 1], grid[a, b + 1]]
            for t in ((q[0], q[1], q[2]), (q[0], q[2], q[3])):
                pa, pb, pc = (m.p[k] for k in t)
                n = cross(sub(pb, pa), sub(pc, pa))
                if sum(x * y for x, y in zip(n, pa)) < 0:
                    t = (t[0], t[2], t[1])
                if len(set(t)) == 3 and any(abs(v) > 1e-12 for v in n):
                    m.tri(*t)
    o = (0, 0, 0)
    for plane in range(3):  # the cut faces: quarter discs in the planes x=0, y=0, z=0
        pts = []
        for k in range(steps + 1):
            ang = k / steps * math.pi / 2
            u, v = r * math.cos(ang), r * math.sin(ang)
            pts.append([(0, u, v), (u, 0, v), (u, v, 0)][plane])
        for k in range(steps):
            facing_out(m, o, pts[k], pts[k + 1], inner)
    m.end_sub()
    m.write("BallPiece")


def spiked_log():
    m, sides, r, h = Mesh(), 16, LOG_RADIUS, LOG_LENGTH / 2
    ring = [(math.cos(k / sides * 2 * math.pi), math.sin(k / sides * 2 * math.pi)) for k in range(sides)]
    for k in range(sides):  # the bark, along X
        (y0, z0), (y1, z1) = ring[k], ring[(k + 1) % sides]
        a = m.vert((-h, y0 * r, z0 * r), (0, y0, z0), (0, k / sides))
        b = m.vert((h, y0 * r, z0 * r), (0, y0, z0), (1, k / sides))
        c = m.vert((h, y1 * r, z1 * r), (0, y1, z1), (1, (k + 1) / sides))
        d = m.vert((-h, y1 * r, z1 * r), (0, y1, z1), (0, (k + 1) / sides))
        for t in ((a, b, c), (a, c, d)):
            pa, pb, pc = (m.p[i] for i in t)
            n = cross(sub(pb, pa), sub(pc, pa))
            mid = mul(add(add(pa, pb), pc), 1 / 3)
            m.tri(*(t if n[1] * mid[1] + n[2] * mid[2] > 0 else (t[0], t[2], t[1])))
    for side in (-1, 1):  # the two cut ends
        centre = (side * h, 0, 0)
        for k in range(sides):
            (y0, z0), (y1, z1) = ring[k], ring[(k + 1) % sides]
            facing_out(m, centre, (side * h, y0 * r, z0 * r), (side * h, y1 * r, z1 * r), (0, 0, 0))
    m.end_sub()
    for ringIndex in range(SPIKE_RINGS):  # square pyramids standing out of the bark, rings offset
        x = -h + (ringIndex + 0.5) * LOG_LENGTH / SPIKE_RINGS
        for k in range(SPIKES_PER_RING):
            ang = (k + 0.5 * (ringIndex % 2)) / SPIKES_PER_RING * 2 * math.pi
            out = (0, math.cos(ang), math.sin(ang))
            side = (0, -math.sin(ang), math.cos(ang))
            base = mul(out, r * 0.95)
            tip = mul(out, r + SPIKE_LENGTH)
            e = SPIKE_BASE / 2
            corners = [add(add((x, 0, 0), base), add(mul(side, sx * e), (sz * e, 0, 0)))
                       for sx, sz in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
            tip = add((x, 0, 0), tip)
            centre = add((x, 0, 0), mul(out, r * 0.5))
            for c in range(4):
                facing_out(m, corners[c], corners[(c + 1) % 4], tip, centre)
    m.end_sub()
    m.write("SpikedLog")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    ball_piece()
    spiked_log()
