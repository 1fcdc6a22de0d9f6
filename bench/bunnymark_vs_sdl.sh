#!/usr/bin/env bash
# The largest number of moving 32x32 sprites that holds 60 frames per second, for our engine
# (bench_bunnymark) and for SDL's own sprite test (testsprite2, batching on), in one run under the same X
# server, window size and filtering; then the ratio, ours over SDL's. With --callgrind it also counts the
# engine's own instructions per sprite per frame (headless, GL and driver code left out).
#
#   bench/bunnymark_vs_sdl.sh [--build DIR] [--nearest] [--callgrind]
#
# Each measurement is the median of three runs, the two programs taking turns, after one throwaway run.
# Run it on a quiet machine: other load moves the figures.
set -euo pipefail

build=build/release
filter=linear
callgrind=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --nearest) filter=nearest; shift ;;
    --callgrind) callgrind=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--nearest] [--callgrind]" >&2; exit 2 ;;
  esac
done

bunny=$build/bench/bench_bunnymark
[ -x "$bunny" ] || { echo "$bunny missing: build the release tree first (make build)" >&2; exit 1; }
sdl=""
for candidate in /usr/libexec/installed-tests/SDL2/testsprite2 /usr/lib/*/installed-tests/SDL2/testsprite2 \
  "$(command -v testsprite2 || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then sdl=$candidate; break; fi
done
[ -n "$sdl" ] || { echo "testsprite2 missing: scripts/setup installs libsdl2-tests" >&2; exit 1; }

# A window needs an X server: run the whole comparison inside one Xvfb.
if [ -z "${DISPLAY:-}" ] && [ -z "${QX_BUNNY_INSIDE_XVFB:-}" ]; then
  export QX_BUNNY_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" --build "$build" $([ $filter = nearest ] && echo --nearest) \
    $([ $callgrind = 1 ] && echo --callgrind)
fi

width=800
height=450
frames=300
sdl_dir=$(dirname "$sdl") # testsprite2 loads its icon.bmp (32x32, as our sprite) from its working folder

ours_fps() {
  "$bunny" --window --width $width --height $height --sprites "$1" --frames $frames --warmup 30 \
    $([ $filter = nearest ] && echo --nearest) 2>/dev/null | sed -n 's/.* fps \([0-9.]*\) .*/\1/p' || true
}

# testsprite2 runs until it is stopped and prints its frame rate every five seconds: the second figure
# is the steady one (the first includes the start).
sdl_fps() {
  local quality=1
  [ $filter = nearest ] && quality=0
  # The driver as ours runs it: llvmpipe without rasterizer threads (see docs/PLATFORM.md).
  (cd "$sdl_dir" && SDL_RENDER_BATCHING=1 SDL_RENDER_SCALE_QUALITY=$quality SDL_RENDER_DRIVER=opengles2 LP_NUM_THREADS=0 \
    timeout 11.5 "$sdl" --geometry ${width}x${height} "$1" 2>&1 |
    sed -n 's/^INFO: \([0-9.]*\) frames per second.*/\1/p; s/^\([0-9.]*\) frames per second.*/\1/p' | sed -n 2p) ||
    true
}

median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
holds60() { awk -v f="$1" 'BEGIN { exit !(f + 0 >= 60) }'; }

fps_of() { if [ "$1" = ours ]; then ours_fps "$2"; else sdl_fps "$2"; fi; }

# Both searches run side by side: each round, the two programs take turns three times, each at its own
# N, and the medians decide one step of each. A search doubles N from 500 while it holds 60 fps, then
# halves the interval until it is within 2%.
declare -A low high n runs
programs=(ours sdl)
for p in "${programs[@]}"; do
  low[$p]=0
  high[$p]=0
done
searching() { [ "${high[$1]}" = 0 ] || [ $((high[$1] - low[$1])) -gt $((low[$1] / 50 + 10)) ]; }
next_n() {
  if [ "${high[$1]}" = 0 ]; then
    if [ "${low[$1]}" = 0 ]; then echo 500; else echo $((low[$1] * 2)); fi
  else
    echo $(((low[$1] + high[$1]) / 2))
  fi
}

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), filter $filter"
ours_fps 100 >/dev/null
sdl_fps 100 >/dev/null
while searching ours || searching sdl; do
  active=()
  for p in "${programs[@]}"; do
    if searching "$p"; then
      active+=("$p")
      n[$p]=$(next_n "$p")
      runs[$p]=""
    fi
  done
  for _ in 1 2 3; do
    for p in "${active[@]}"; do runs[$p]+=" $(fps_of "$p" "${n[$p]}")"; done
  done
  for p in "${active[@]}"; do
    # shellcheck disable=SC2086
    fps=$(median3 ${runs[$p]})
    echo "#   $p ${n[$p]} sprites: ${fps:-?} fps (runs:${runs[$p]})"
    if holds60 "$fps"; then low[$p]=${n[$p]}; else high[$p]=${n[$p]}; fi
    [ "${n[$p]}" -gt 200000 ] && high[$p]=${n[$p]}
  done
done
echo "ours   ${low[ours]} sprites at 60 fps"
echo "sdl    ${low[sdl]} sprites at 60 fps"
awk -v a="${low[ours]}" -v b="${low[sdl]}" 'BEGIN { if (b > 0) printf "ratio  %.2f\n", a / b; else print "ratio  -" }'
echo "# load at the end $(cut -d' ' -f1-3 /proc/loadavg)"

if [ $callgrind = 1 ]; then
  # Two runs that differ only in their number of steady frames: the difference leaves out start-up (the
  # first sort of the children, textures, shaders). Functions of the engine are counted by their names, so a
  # release build without debug information serves.
  n=2000
  out=$(mktemp -d)
  for f in 1 5; do
    valgrind --tool=callgrind --callgrind-out-file="$out/cg$f" --toggle-collect='engine::Director::drawScene()' \
      "$bunny" --headless --sprites $n --frames $f --warmup 2 >/dev/null 2>&1 &
  done
  wait
  engine_ir() {
    callgrind_annotate --inclusive=no --threshold=100 "$1" 2>/dev/null |
      awk '/engine::/ { gsub(",", "", $1); sum += $1 } END { print sum + 0 }'
  }
  awk -v a="$(engine_ir "$out/cg1")" -v b="$(engine_ir "$out/cg5")" -v n=$n \
    'BEGIN { printf "engine instructions per sprite per frame: %.0f (%d sprites, 4 steady frames)\n", (b - a) / (n * 4), n }'
  rm -rf "$out"
fi
