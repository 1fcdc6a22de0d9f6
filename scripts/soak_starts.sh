#!/usr/bin/env bash
# Starts the release game many times, a few at a time, each on its own copy of a save, and lists every start
# that did not end with status 0 (its log kept). A fault that shows once in hundreds of starts shows here.
#
#   scripts/soak_starts.sh [-n STARTS] [-j AT_ONCE] [-s SAVE_FOLDER] [-w] [-g QUORAX] [-o OUT] [-- GAME_ARGS]
#
#   -n  starts in all (default 200)
#   -j  starts running at once (default 4)
#   -s  a save folder copied for each start (default: a new player, no save)
#   -w  a window under one virtual display (Xvfb) instead of headless
#   -g  the game (default build/release/shell/quorax)
#   -o  where the starts run and their logs stay (default build/soak/<time>); every start runs with it as
#       its working folder, as a player's do from one place, with data and cache folders of its own
#   GAME_ARGS replace the default "--frames 600 --step 0.016" (--headless is added unless -w)
#
# The game server is unreachable (a port nothing listens on), as for a player who is offline. A start that
# runs past 180 s is stopped and counted as failed (status 124). Exits 1 when any start failed.
set -u
starts=200
atOnce=4
save=""
window=0
game="build/release/shell/quorax"
out=""
while getopts "n:j:s:wg:o:" option; do
    case "$option" in
    n) starts="$OPTARG" ;;
    j) atOnce="$OPTARG" ;;
    s) save="$OPTARG" ;;
    w) window=1 ;;
    g) game="$OPTARG" ;;
    o) out="$OPTARG" ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
gameArgs=("$@")
[ ${#gameArgs[@]} -eq 0 ] && gameArgs=(--frames 600 --step 0.016)
[ "$window" = 0 ] && gameArgs=(--headless "${gameArgs[@]}")

if ! [[ "$starts" =~ ^[1-9][0-9]*$ && "$atOnce" =~ ^[1-9][0-9]*$ ]]; then
    echo "soak: -n and -j take whole numbers above 0" >&2
    exit 2
fi
if [ ! -x "$game" ]; then
    echo "soak: no game at $game (make build makes it)" >&2
    exit 2
fi
if [ -n "$save" ] && [ ! -d "$save" ]; then
    echo "soak: no save folder at $save" >&2
    exit 2
fi
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
[ -n "$save" ] && save="$(cd "$save" && pwd)"
out="${out:-build/soak/$(date -u +%Y%m%dT%H%M%SZ)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
: >"$out/results"

# One start: its own data (the save's copy) and cache folders under OUT/INDEX, OUT as its working folder.
# What a start leaves is removed when it ended with 0; otherwise its log stays as OUT/INDEX/log.
runOne() {
    local index="$1" folder="$out/$1"
    mkdir -p "$folder/data/quorax" "$folder/cache"
    [ -n "$save" ] && cp -r "$save"/. "$folder/data/quorax/"
    (
        cd "$out" || exit 2
        export XDG_DATA_HOME="$folder/data" XDG_CACHE_HOME="$folder/cache"
        export QX_SETTING_GameServerURL="https://127.0.0.1:9" QX_SETTING_ConfigHostURL="http://127.0.0.1:9"
        exec timeout -k 10 180 "$game" "${gameArgs[@]}"
    ) >"$folder/log" 2>&1
    local status=$?
    echo "$index $status" >>"$out/results"
    if [ "$status" = 0 ]; then
        rm -rf "$folder"
    fi
}
export -f runOne
export out save game
gameArgsText="$(printf '%q ' "${gameArgs[@]}")"
export gameArgsText

if [ "$window" = 1 ] && [ -z "${QX_SOAK_DISPLAY:-}" ]; then
    # Every start's window on one virtual display: the script runs again inside it.
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env QX_SOAK_DISPLAY=1 bash "$0" -n "$starts" -j "$atOnce" \
        ${save:+-s "$save"} -w -g "$game" -o "$out" -- "${gameArgs[@]}"
fi
echo "soak: $starts starts, $atOnce at once, $([ "$window" = 1 ] && echo window || echo headless)," \
    "save ${save:-none}, in $out"
seq 1 "$starts" | xargs -P "$atOnce" -I{} bash -c 'eval "gameArgs=($gameArgsText)"; runOne {} 2>/dev/null'

failed=$(awk '$2 != 0' "$out/results" | sort -n)
total=$(wc -l <"$out/results")
if [ "$total" -ne "$starts" ]; then
    echo "soak: only $total of $starts starts reported a status" >&2
    exit 1
fi
if [ -z "$failed" ]; then
    echo "soak: $total of $starts starts ended with status 0"
    exit 0
fi
echo "soak: $(echo "$failed" | wc -l) of $total starts did not end with status 0 (over 128: killed by signal" \
    "status - 128; 124: stopped at 180 s):"
while read -r index status; do
    echo "  start $index: status $status, log $out/$index/log: $(grep -v '^ALSA lib' "$out/$index/log" |
        tail -n 1)"
done <<<"$failed"
exit 1
