#!/usr/bin/env python3
"""Plays the content's bars on the release build and prints them as tables.

  tools/pieces/play_bars.py [--bin PATH] [--seeds 1,2,3,4,5] [--jobs 6] [--skip-generated]

Runs, each in a fresh data folder: the autopilot over premade levels 0-24 from a fresh start and
with the adaptive speed at its top value (0.9); one tap without steering on each of the 25; the
autopilot over generated levels 25-200 once per seed (from 0.8, the speed a player has after the
catalogue). Prints wins, one-tap wins, fevers reached and frame costs (p50, p99 of the levels'
own p50 and p99) by blocks of five levels (generated levels by blocks of 25), and the headless
speed (game seconds over wall seconds) of each autopilot run.
"""
import argparse
import json
import os
import shutil
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--bin', default=os.path.join(ROOT, 'build/release/src/app/zarnball'))
    ap.add_argument('--seeds', default='1,2,3,4,5')
    ap.add_argument('--jobs', type=int, default=6)
    ap.add_argument('--skip-generated', action='store_true')
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix='zarn_bars_')

    def run(args, name, speed=None):
        d = os.path.join(work, name)
        os.makedirs(d)
        if speed:
            with open(os.path.join(d, 'prefs.json'), 'w') as f:
                json.dump({'float': {'adaptive_speed': speed}}, f)
        t0 = time.monotonic()
        subprocess.run([a.bin, '--headless', '--data-dir', d, '--report', d + '.json'] + args,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.monotonic() - t0
        with open(d + '.json') as f:
            return json.load(f), wall

    pool = ThreadPoolExecutor(max_workers=a.jobs)
    every = ['--autopilot', '--levels', '0-24']
    fresh = pool.submit(run, every, 'fresh')
    top = pool.submit(run, every, 'top', 0.9)
    gen = {} if a.skip_generated else {
        s: pool.submit(run, ['--autopilot', '--levels', '25-200', '--seed', s], 'gen' + s, 0.8)
        for s in a.seeds.split(',')}
    idle = {L: pool.submit(run, ['--level', str(L), '--tap-at', '0.2', '--seconds', '150'], 'idle%d' % L)
            for L in range(25)}

    def speed(report, wall):
        return sum(l['seconds'] for l in report['levels']) / wall

    def blocks(levels, size, first, last):
        print('| levels | won | fever reached | fevers | gauge peak (mean) | p50 of p50 | p99 of p99 |')
        print('|---|---|---|---|---|---|---|')
        for b in range(first, last + 1, size):
            ls = [l for l in levels if b <= l['level'] < b + size]
            if not ls:
                continue
            fev = [l for l in ls if l['level'] >= 2]
            p50 = sorted(l['frameMsP50'] for l in ls)[len(ls) // 2]
            p99 = sorted(l['frameMsP99'] for l in ls)[min(len(ls) - 1, int(len(ls) * 0.99))]
            print(f"| {b}-{b + size - 1} | {sum(l['result'] == 'won' for l in ls)}/{len(ls)} "
                  f"| {sum(l.get('fevers', 0) > 0 for l in fev)}/{len(fev)} | {sum(l.get('fevers', 0) for l in ls)} "
                  f"| {sum(l.get('peakFill', 0) for l in fev) / max(1, len(fev)):.2f} | {p50:.2f} | {p99:.2f} |")

    for name, job in (('fresh', fresh), ('top speed 0.9', top)):
        report, wall = job.result()
        ls = report['levels']
        fev = [l for l in ls if l['level'] >= 2]
        print(f"\n## premade 0-24, {name}: won {report['won']}/{report['played']}, fever reached in "
              f"{sum(l.get('fevers', 0) > 0 for l in fev)}/{len(fev)} of 2-24, {speed(report, wall):.0f}x real time")
        lost = [(l['level'], l.get('deathPiece', '')) for l in ls if l['result'] != 'won']
        if lost:
            print('lost:', lost)
        blocks(ls, 5, 0, 24)
    # A won level hands over to the next one: not dead is won.
    taps = [L for L in range(25) if idle[L].result()[0]['state'] != 'Dead']
    print(f"\n## one tap, no steering: won {len(taps)} of 25: {taps}")
    if gen:
        print('\n## generated 25-200 from 0.8')
        alls = []
        for s, job in gen.items():
            report, wall = job.result()
            ls = report['levels']
            alls += ls
            print(f"seed {s}: won {report['won']}/{report['played']}, fever reached in "
                  f"{sum(l.get('fevers', 0) > 0 for l in ls)}/{len(ls)}, {speed(report, wall):.0f}x real time")
        print(f"all seeds: won {sum(l['result'] == 'won' for l in alls)}/{len(alls)} "
              f"({100 * sum(l['result'] == 'won' for l in alls) / len(alls):.1f} %), fever reached in "
              f"{sum(l.get('fevers', 0) > 0 for l in alls)}/{len(alls)} "
              f"({100 * sum(l.get('fevers', 0) > 0 for l in alls) / len(alls):.1f} %)")
        blocks(alls, 25, 25, 200)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
