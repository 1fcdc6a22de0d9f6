#!/bin/bash
# Two builds of the game side by side: bench/game_fps.sh runs each in turn, RUNS times, and the medians of
# the steady periods (each screen's first period, which holds its loading, left out) are printed per screen.
# The machine's load moves both alike when the runs alternate.
#
#   bench/game_fps_compare.sh QUORAX_A QUORAX_B SAVE_FOLDER [RUNS] [SECONDS_PER_PERIOD]
set -u
a="$1"; b="$2"; save="$3"; runs="${4:-3}"; seconds="${5:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for run in $(seq "$runs"); do
    for side in a b; do
        bin="$a"; [ "$side" = b ] && bin="$b"
        bash "$here/game_fps.sh" "$bin" "$save" "$seconds" >"$out/$side.$run" 2>&1
        echo "run $run $side: $(grep -c 'quorax: stats' "$out/$side.$run") periods, $(grep 'load after' "$out/$side.$run")"
    done
done
# "quorax: stats SCENE: F fps, T ms per frame, longest gap G ms..." -> per scene, steady periods only.
python3 - "$out" "$runs" "$a" "$b" <<'EOF'
import re, statistics, sys
out, runs, names = sys.argv[1], int(sys.argv[2]), {'a': sys.argv[3], 'b': sys.argv[4]}
line = re.compile(r'quorax: stats (\S+): ([\d.]+) fps, ([\d.]+) ms per frame, longest gap ([\d.]+) ms')
table = {}
for side in 'ab':
    for run in range(1, runs + 1):
        previous = None
        for text in open(f'{out}/{side}.{run}'):
            m = line.search(text)
            if not m:
                continue
            scene = m.group(1)
            if scene != previous:
                previous = scene
                continue
            table.setdefault((scene, side), []).append((float(m.group(2)), float(m.group(3)), float(m.group(4))))
print(f"a = {names['a']}\nb = {names['b']}")
print(f"{'screen':<14} {'side':<4} {'periods':>7} {'fps':>6} {'ms/frame':>9} {'longest gap':>11}")
for scene in sorted({s for s, _ in table}):
    medians = {}
    for side in 'ab':
        rows = table.get((scene, side), [])
        if not rows:
            continue
        fps, ms, gap = (statistics.median(r[i] for r in rows) for i in range(3))
        medians[side] = ms
        print(f"{scene:<14} {side:<4} {len(rows):>7} {fps:>6.1f} {ms:>9.2f} {gap:>11.1f}")
    if len(medians) == 2 and medians['a'] > 0:
        print(f"{scene:<14} b/a  {medians['b'] / medians['a']:>28.2f}")
EOF
