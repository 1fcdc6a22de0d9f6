#!/bin/bash
# Instructions per frame of the title, the temple and the map, counted by callgrind (independent of the
# machine's load). bench_screens plays the game headless to each screen and steps FRAMES measured frames
# there; callgrind counts only inside qxbench::stepMeasuredFrame (one pass of the frame loop: scheduler,
# visit, render and present, with llvmpipe's rasterizing and its compiled shaders), and the program writes
# each screen's counts apart, so a count divided by FRAMES is exactly the mean frame's.
#
#   bench/frame_instructions.sh [BENCH_BINARY] [SAVE_FOLDER]
#
# SAVE_FOLDER holds a save past the map tutorial (copied, never changed); without one only the title is
# counted. QX_FRAMES sets the frames counted per screen: by default the 300 that bench_screens times; fewer
# leave the screens' states (checksums) as they are. Valgrind runs llvmpipe's vector code about 150 times
# slower than the machine: the whole run takes about 50 minutes of CPU time. The playthrough test leaves a
# save:
#   QX_PLAYTHROUGH_KEEP_SAVE=/tmp/qxsave build/test/tests/game_scene_tests \
#       --gtest_filter='*ALongPressEndTheTutorial*'
set -u
bench="${1:-build/release/bench/bench_screens}"
save="${2:-}"
frames="${QX_FRAMES:-300}"
command -v valgrind >/dev/null || { echo "valgrind not found"; exit 1; }
[ -x "$bench" ] || { echo "no benchmark program at $bench"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One process plays through every screen (the game starts once). Instrumenting only the measured frames
# (the program switches it on and off) keeps the way there at valgrind's plain speed.
QX_BENCH_SAVE="$save" QX_BENCH_FRAMES="$frames" valgrind --tool=callgrind --instr-atstart=no \
    --toggle-collect='qxbench::stepMeasuredFrame*' --callgrind-out-file="$tmp/counts.%p" \
    "$bench" --benchmark_filter='BM_(Title|Temple|Map)Frame' >"$tmp/bench.log" 2>&1
status=$?
grep -E "^BM_|frame checksum|only the title" "$tmp/bench.log"
[ "$status" = 0 ] || { tail -30 "$tmp/bench.log"; echo "FAIL: bench_screens under callgrind exited with $status"; exit 1; }

# A screen's dump names it ("desc: Trigger: Client Request: temple"); its total is instructions.
found=0
for screen in title temple map; do
    dump=$(grep -l "^desc: Trigger: Client Request: $screen\$" "$tmp"/counts.* 2>/dev/null | head -1)
    [ -n "$dump" ] || continue
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$dump")
    awk -v screen="$screen" -v total="$total" -v frames="$frames" \
        'BEGIN { printf "%-7s %14.0f instructions per frame (%d frames)\n", screen, total / frames, frames }'
    found=$((found + 1))
done
[ "$found" -gt 0 ] || { echo "FAIL: no screen was counted"; exit 1; }
