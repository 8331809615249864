#!/usr/bin/env python3
"""Rebuilds the premade level catalogue by measurement.

For every premade level not yet accepted it draws pieces (the difficulty pattern of the level,
Easy-only for the first, at least one moving piece from level 3 and two from level 10), writes the
catalogue and plays it on the release build: a one-tap run without steering, and the autopilot over
all 25 levels three times: from a fresh start, with the adaptive speed at its top value and just
below it. A level is kept when the autopilot wins all three and the one-tap run loses, except on
levels 0 and 2 (one tap may win two of the first three, an easy start for a first-time player).
From level 2 a drawn level must also be full enough that a hole swallowing everything reaches fever
twice (level_weight.py's count at the fresh speed).
The bot's physics is chaotic (what came before a level shifts its run), so each round checks every
level, kept ones too, and a kept level that fails is drawn again. Rounds go on until a round keeps
all 25.

  tools/pieces/tune_catalogue.py [--seed S] [--rounds N] [--redo 3,17]
"""
import argparse, json, os, random, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_weight  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.join(ROOT, 'build/release/src/app/zarnball')
CATALOGUE = os.path.join(ROOT, 'assets/Resources/LevelJson/ActualLevelData_C.json')
PIECES = os.path.join(ROOT, 'assets/Resources/LevelPieces')
COUNTS = [3, 4, 4, 4, 4] + [5] * 5 + [6] * 10 + [7] * 5  # pieces per level
PATTERN = ['Easy', 'Medium', 'Easy', 'Medium', 'Hard', 'Easy', 'Hard']  # difficulty by position


def moving(name):
    with open(os.path.join(PIECES, name.split('_')[0], name + '.json')) as f:
        return any(c['type'].endswith('Animate') for g in json.load(f).get('children', []) for c in g['components'])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--seed', type=int, default=7)
    ap.add_argument('--rounds', type=int, default=12)
    ap.add_argument('--redo', default='', help='levels to draw again; the others are kept as they are')
    a = ap.parse_args()
    rng = random.Random(a.seed)
    pools = {d: sorted(f[:-5] for f in os.listdir(os.path.join(PIECES, d))) for d in ['Easy', 'Medium', 'Hard']}
    with open(CATALOGUE) as f:
        catalogue = json.load(f)
    redo = [int(x) for x in a.redo.split(',')] if a.redo else list(range(25))
    accepted = {L: catalogue['Levels'][L]['Pieces'] for L in range(25) if L not in redo}
    work = tempfile.mkdtemp(prefix='zarn_tune_')

    stats = level_weight.piece_stats(level_weight.pathlib.Path(ROOT) / 'assets/Resources')

    def draw(L):
        # Full enough that a hole swallowing everything reaches fever twice (at the fresh speed).
        for _ in range(200):
            picks = draw_once(L)
            if L < 2 or level_weight.fevers_swallowing_all(L, picks, stats, 0.6) >= 2:
                break
        return picks

    def draw_once(L):
        pat = ['Easy'] * 3 if L == 0 else PATTERN[:COUNTS[L]]
        picks = []
        for d in pat:
            picks.append(rng.choice([p for p in pools[d] if p not in picks]))
        need = 0 if L < 3 else 1 if L < 10 else 2
        for i in rng.sample(range(len(picks)), len(picks)):
            if sum(map(moving, picks)) >= need:
                break
            if not moving(picks[i]):
                d = picks[i].split('_')[0]
                picks[i] = rng.choice([p for p in pools[d] if moving(p) and p not in picks])
        return picks

    def run(args, name, speed=None):
        d = os.path.join(work, name)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        if speed:
            with open(os.path.join(d, 'prefs.json'), 'w') as f:
                json.dump({'float': {'adaptive_speed': speed}}, f)
        subprocess.run([BIN, '--headless', '--data-dir', d, '--report', d + '.json'] + args, capture_output=True)
        with open(d + '.json') as f:
            return json.load(f)

    pool = ThreadPoolExecutor(max_workers=4)
    for rnd in range(a.rounds):
        for L in range(25):
            catalogue['Levels'][L]['Pieces'] = accepted.get(L) or draw(L)
        with open(CATALOGUE, 'w') as f:
            f.write(json.dumps(catalogue, indent=2) + '\n')
        every = ['--autopilot', '--levels', '0-24']
        runs = [pool.submit(run, every, 'fresh'), pool.submit(run, every, 'top', 0.9),
                pool.submit(run, every, 'below', 0.85)]
        idle = {L: pool.submit(run, ['--level', str(L), '--tap-at', '0.2', '--seconds', '150'], 'idle%d' % L)
                for L in range(25)}
        fresh, top, below = ({l['level']: l for l in r.result()['levels']} for r in runs)
        for L in range(25):
            # A won level hands over to the next one: not dead is won.
            idle_won = idle[L].result()['state'] != 'Dead'
            ok = all(r[L]['result'] == 'won' for r in (fresh, top, below)) and (L in (0, 2) or not idle_won)
            print(rnd, L, catalogue['Levels'][L]['Pieces'], 'idle won' if idle_won else 'idle lost',
                  fresh[L]['result'], top[L]['result'], below[L]['result'], 'kept' if ok else '', flush=True)
            if ok:
                accepted[L] = catalogue['Levels'][L]['Pieces']
            else:
                accepted.pop(L, None)
        if len(accepted) == 25:
            break
    print('kept %d of 25' % len(accepted))


if __name__ == '__main__':
    main()
