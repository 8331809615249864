#!/usr/bin/env python3
"""Weight and body count of levels: what a hole that swallows everything could put into the fever gauge.

  level_weight.py [--catalogue FILE] [--resources DIR] [--levels A-B] [--per-level] [--pieces]

The catalogue defaults to the premade one; pass one made by `zarn levels catalogue --count N` for
generated levels. Prints, per block of five levels, the mean bodies, weight and weight over the
level's fever threshold (the lowest ratio in the block too) and how many fevers a hole that swallows
everything reaches (the fewest in the block); --pieces lists every piece instead.
Weights follow the game's gauge: the collider's world size x 19 (x 0.72 for spheres), its volume
bucketed 1 (< 3), 2 (< 10), 3 (< 25) or 4.
"""
import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def bucket(size, sphere):
    s = [v * 19 * (0.72 if sphere else 1) for v in size]
    product = s[0] * s[1] * s[2]
    return 1 if product < 3 else 2 if product < 10 else 3 if product < 25 else 4


def bit_weights(resources):
    weights = {}
    for path in (resources / "LevelBits").glob("*.json"):
        for c in json.loads(path.read_text())["components"]:
            if c["type"] == "BoxCollider":
                weights[path.stem] = bucket(c["size"], False)
            elif c["type"] == "SphereCollider":
                weights[path.stem] = bucket([2 * c["radius"]] * 3, True)
    return weights


def piece_stats(resources):
    weights = bit_weights(resources)
    stats = {}
    for path in (resources / "LevelPieces").glob("*/*.json"):
        piece = json.loads(path.read_text())
        for c in piece["components"]:
            if c["type"] == "LevelPiece":
                bits = sorted((b["Pos"][2], weights.get(b["Kind"], 1)) for b in c["Blueprints"])
                stats[path.stem] = (len(bits), sum(w for _, w in bits), c["Length"], bits)
    return stats


def fevers_swallowing_all(level, pieces, stats, speed):
    """Fevers a hole reaches that swallows every bit as the ball (at `speed`) passes it, with the
    gauge's drain (4 a second), its 6 s fever and 1 s cooldown in which nothing counts."""
    z, times = 0.0, []
    for p in pieces:
        if p in stats:
            times += [((z + stats[p][2] / 2 + bz) / speed, w) for bz, w in stats[p][3]]
            z += stats[p][2]
    count, last, until, fevers = 0.0, 0.0, -1.0, 0
    for t, w in sorted(times):
        count = max(0.0, count - 4 * (t - last)) if count > 0 else count
        last = t
        if t < until:
            continue
        count += w
        if threshold(level) and count >= threshold(level):
            fevers, count, until = fevers + 1, 0.0, t + 7
    return fevers


def threshold(level):
    # The fever thresholds of the game (levels below 2 have none).
    for top, count in ((1, 0), (6, 150), (8, 200), (11, 250), (14, 300), (20, 400)):
        if level <= top:
            return count
    return 500


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--catalogue", default=str(ROOT / "assets/Resources/LevelJson/ActualLevelData_C.json"))
    ap.add_argument("--resources", default=str(ROOT / "assets/Resources"))
    ap.add_argument("--levels", default="0-9999")
    ap.add_argument("--per-level", action="store_true")
    ap.add_argument("--pieces", action="store_true")
    ap.add_argument("--speed", type=float, default=0.6, help="the ball's speed (0.6 fresh, 0.9 at the top)")
    args = ap.parse_args()
    stats = piece_stats(pathlib.Path(args.resources))
    if args.pieces:
        for name, (bodies, weight, length, _) in sorted(stats.items()):
            print(f"{name:22s} bodies {bodies:4d}  weight {weight:4d}  per length {weight / length:6.1f}")
        return 0
    lo, hi = (int(v) for v in args.levels.split("-"))
    levels = [l for l in json.loads(pathlib.Path(args.catalogue).read_text())["Levels"] if lo <= l["Level"] <= hi]
    rows = []
    for l in levels:
        n = l["Level"]
        if n < 0:
            continue
        missing = [p for p in l["Pieces"] if p not in stats]
        if missing:
            print(f"level {n}: unknown pieces {missing}", file=sys.stderr)
        bodies = sum(stats[p][0] for p in l["Pieces"] if p in stats)
        weight = sum(stats[p][1] for p in l["Pieces"] if p in stats)
        ratio = weight / threshold(n) if threshold(n) else 0
        fevers = fevers_swallowing_all(n, l["Pieces"], stats, args.speed)
        rows.append((n, bodies, weight, ratio, fevers))
        if args.per_level:
            print(f"level {n:4d}  bodies {bodies:5d}  weight {weight:5d}  threshold {threshold(n):4d}  x{ratio:.2f}"
                  f"  fevers swallowing all {fevers}")
    print(f"| levels | bodies (mean, max) | weight (mean) | weight / threshold (mean, lowest) "
          f"| fevers swallowing all at {args.speed} (fewest) |")
    print("|---|---|---|---|---|")
    blocks = {}
    for r in rows:
        blocks.setdefault(r[0] // 5, []).append(r)
    for b, rs in sorted(blocks.items()):
        fever = [r for r in rs if r[0] >= 2]
        ratios = f"{sum(r[3] for r in fever) / len(fever):.2f}, {min(r[3] for r in fever):.2f}" if fever else "-"
        least = min(r[4] for r in fever) if fever else "-"
        print(f"| {b * 5}-{b * 5 + 4} | {sum(r[1] for r in rs) / len(rs):.0f}, {max(r[1] for r in rs)} "
              f"| {sum(r[2] for r in rs) / len(rs):.0f} | {ratios} | {least} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
