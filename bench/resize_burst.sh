#!/bin/bash
# A drag of the window's edge as the release game sees it: under Xvfb with openbox, once the title has run
# for two seconds, 40 sizes are asked of the window at once (one xdotool call, 645x960 up to 840x960, as a
# drag sends them), and a preloaded library (bench/resize_swaps.c) logs every whole frame presented with
# the size of the window's buffers and where the frame placed the picture. Prints, per run: the whole
# frames presented from the first size asked until the final picture (the first frame laid out for, and
# presented at, 840x960), the time until then, the whole frames in the three seconds from the burst, and
# the whole frames in the two quiet seconds before it; then the medians.
#
#   bench/resize_burst.sh [QUORAX] [RUNS] [QUORAX_BEFORE]
#
# With QUORAX_BEFORE (another build, e.g. of an older tree) the two take turns, run for run, under the same
# X server, and each gets its medians.
set -u
quorax="${1:-build/release/shell/quorax}"
runs="${2:-5}"
before="${3:-}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/engine/platform/window_lib.sh"

cc -O2 -shared -fPIC -o "$tmp/resize_swaps.so" "$here/resize_swaps.c" -ldl || exit 1

start_display 1920x1200

burst=()
for i in $(seq 1 40); do burst+=(windowsize WINDOW $((640 + 5 * i)) 960); done
final_size=840x960
# The 640x960 picture centred in 840x960.
final_viewport=100,0,640,960

# One run of the game given; prints "FRAMES MS BURST_FRAMES QUIET_FRAMES".
one_run() {
    local game_binary="$1" run="$2" swaps="$tmp/swaps$2.log" log="$tmp/game$2.log"
    export XDG_DATA_HOME="$tmp/data$run" XDG_CACHE_HOME="$tmp/cache$run" XDG_CONFIG_HOME="$tmp/config$run"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
    : >"$swaps"
    QX_SWAP_LOG="$swaps" LD_PRELOAD="$tmp/resize_swaps.so" "$game_binary" >"$log" 2>&1 &
    local game=$!
    pids+=("$game")
    wait_for grep -q "Title: ready" "$log" || { echo "no title: $(tail -n 5 "$log")" >&2; return 1; }
    local window=""
    wait_for find_window || { echo "no window" >&2; return 1; }
    sleep 2
    local quiet_from=$EPOCHREALTIME
    sleep 2
    local start=$EPOCHREALTIME
    xdotool "${burst[@]//WINDOW/$window}"
    sleep 3
    kill -TERM "$game"
    wait "$game" 2>/dev/null
    awk -v quiet="$quiet_from" -v start="$start" -v size="$final_size" -v viewport="$final_viewport" '
        $1 > quiet && $1 <= start { quietFrames++ }
        $1 > start && $1 <= start + 3 { burstFrames++ }
        $1 > start && final == "" { frames++; if ($2 == size && $3 == viewport) final = $1 }
        END {
            if (final == "") { print "never"; exit }
            printf "%d %.0f %d %d\n", frames, (final - start) * 1000, burstFrames, quietFrames
        }' "$swaps"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
labels=(after)
binaries=("$quorax")
if [ -n "$before" ]; then
    labels=(before after)
    binaries=("$before" "$quorax")
fi
for run in $(seq "$runs"); do
    for k in "${!binaries[@]}"; do
        result=$(one_run "${binaries[$k]}" "$run-$k") || exit 1
        echo "run $run ${labels[$k]}: $result" | awk '
            NF == 7 { printf "%s %s %s %s whole frames until the final picture, %s ms; %s whole frames in the 3 s from the burst, %s in 2 quiet s before\n", $1, $2, $3, $4, $5, $6, $7; next }
            { print }'
        echo "$result" >>"$tmp/results-$k"
    done
done
for k in "${!binaries[@]}"; do
    file="$tmp/results-$k"
    echo "${labels[$k]} (medians of $runs): $(cut -d' ' -f1 "$file" | median) whole frames until the final picture," \
         "$(cut -d' ' -f2 "$file" | median) ms; $(cut -d' ' -f3 "$file" | median) whole frames in the 3 s from the burst;" \
         "$(cut -d' ' -f4 "$file" | median) in 2 quiet s"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
