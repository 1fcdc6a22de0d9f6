#!/usr/bin/env bash
# Starts the release game many times, a few at a time, each on its own copy of a save, and lists every start
# that did not end with status 0 (its log kept). A fault that shows once in hundreds of starts shows here.
#
#   scripts/soak_starts.sh [-n STARTS] [-j AT_ONCE] [-s SAVE_FOLDER] [-w] [-g QUORAX] [-o OUT] [-t SECONDS]
#                          [-k SECONDS] [-- GAME_ARGS]
#
#   -n  starts in all (default 200)
#   -j  starts running at once (default 4)
#   -s  a save folder copied for each start (default: a new player, no save); it is copied once to OUT/save
#       first, and each start copies that
#   -w  a window under one virtual display (Xvfb) instead of headless
#   -g  the game (default build/release/shell/quorax)
#   -o  where the starts run and their logs stay (default build/soak/<time>); every start runs with it as
#       its working folder, as a player's do from one place, with data and cache folders of its own
#   -t  a start still running after this many seconds is stopped with SIGTERM (default 180)
#   -k  a stopped start still running this many seconds later is killed (default 10)
#   GAME_ARGS replace the default "--frames 600 --step 0.016" (--headless is added unless -w)
#
# The game server is unreachable (a port nothing listens on), as for a player who is offline. A start still
# running at -t seconds counts as hung: status 124 when it ended on the stop, 137 when it ignored it and was
# killed. Exits 1 when any start failed or hung, 2 when the script could not do its part (a bad option, a save
# folder it cannot copy, a start it could not set up); a start the script could not set up never counts as
# clean.
set -u
starts=200
atOnce=4
save=""
window=0
game="build/release/shell/quorax"
out=""
limit=180
killAfter=10
while getopts "n:j:s:wg:o:t:k:" option; do
    case "$option" in
    n) starts="$OPTARG" ;;
    j) atOnce="$OPTARG" ;;
    s) save="$OPTARG" ;;
    w) window=1 ;;
    g) game="$OPTARG" ;;
    o) out="$OPTARG" ;;
    t) limit="$OPTARG" ;;
    k) killAfter="$OPTARG" ;;
    *) sed -n '2,26p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
gameArgs=("$@")
[ ${#gameArgs[@]} -eq 0 ] && gameArgs=(--frames 600 --step 0.016)
[ "$window" = 0 ] && gameArgs=(--headless "${gameArgs[@]}")

if ! [[ "$starts" =~ ^[1-9][0-9]*$ && "$atOnce" =~ ^[1-9][0-9]*$ && "$limit" =~ ^[1-9][0-9]*$ &&
    "$killAfter" =~ ^[1-9][0-9]*$ ]]; then
    echo "soak: -n, -j, -t and -k take whole numbers above 0" >&2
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
if [ -n "$save" ]; then
    if ! resolved="$(cd "$save" 2>&1 && pwd)"; then
        echo "soak: cannot open the save folder $save: ${resolved##*: }" >&2
        exit 2
    fi
    save="$resolved"
fi
out="${out:-build/soak/$(date -u +%Y%m%dT%H%M%SZ)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
: >"$out/results"

# One start: its own data (the save's copy) and cache folders under OUT/INDEX, OUT as its working folder.
# Each start adds "INDEX STATUS MILLISECONDS" to OUT/results, or "INDEX script 0 WHAT FAILED" when it could not
# be set up (the game is then not run). What a start leaves is removed when it ended with 0; otherwise its log stays as
# OUT/INDEX/log.
runOne() {
    local index="$1" folder="$out/$1" began=${EPOCHREALTIME//[!0-9]/} problem
    if ! problem=$(mkdir -p "$folder/data/quorax" "$folder/cache" 2>&1) ||
        { [ -n "$saveCopy" ] && ! problem=$(cp -r "$saveCopy"/. "$folder/data/quorax/" 2>&1); }; then
        echo "$index script 0 ${problem//$'\n'/; }" >>"$out/results"
        return
    fi
    (
        cd "$out" || exit 2
        export XDG_DATA_HOME="$folder/data" XDG_CACHE_HOME="$folder/cache"
        export QX_SETTING_GameServerURL="https://127.0.0.1:9" QX_SETTING_ConfigHostURL="http://127.0.0.1:9"
        exec timeout -k "$killAfter" "$limit" "$game" "${gameArgs[@]}"
    ) >"$folder/log" 2>&1
    local status=$?
    echo "$index $status $(((${EPOCHREALTIME//[!0-9]/} - began) / 1000))" >>"$out/results"
    if [ "$status" = 0 ]; then
        rm -rf "$folder"
    fi
}
export -f runOne
export out game limit killAfter
gameArgsText="$(printf '%q ' "${gameArgs[@]}")"
export gameArgsText

if [ "$window" = 1 ] && [ -z "${QX_SOAK_DISPLAY:-}" ]; then
    # Every start's window on one virtual display: the script runs again inside it.
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env QX_SOAK_DISPLAY=1 bash "$0" -n "$starts" -j "$atOnce" \
        ${save:+-s "$save"} -w -g "$game" -o "$out" -t "$limit" -k "$killAfter" -- "${gameArgs[@]}"
fi
saveCopy=""
if [ -n "$save" ]; then
    saveCopy="$out/save"
    rm -rf "$saveCopy"
    if ! problem=$(mkdir -p "$saveCopy" 2>&1 && cp -r "$save"/. "$saveCopy/" 2>&1); then
        echo "soak: cannot copy the save folder $save, no start run: ${problem//$'\n'/; }" >&2
        exit 2
    fi
fi
export saveCopy
echo "soak: $starts starts, $atOnce at once, $([ "$window" = 1 ] && echo window || echo headless)," \
    "save ${save:-none}, in $out"
seq 1 "$starts" | xargs -P "$atOnce" -I{} bash -c 'eval "gameArgs=($gameArgsText)"; runOne {} 2>/dev/null'

total=$(wc -l <"$out/results")
failed=0
hung=0
notRun=0
report=""
while read -r index status milliseconds what; do
    case "$status" in
    0) continue ;;
    script)
        notRun=$((notRun + 1))
        report+="  start $index: not run, the script could not set it up: $what"$'\n'
        continue
        ;;
    124)
        hung=$((hung + 1))
        line="hung: still running at $limit s, ended on the stop (status 124)"
        ;;
    137)
        # timeout's kill comes -t + -k seconds after the start; one from elsewhere (the kernel, out of memory)
        # ends with the same status.
        if [ "$milliseconds" -ge $(((limit + killAfter) * 1000)) ]; then
            hung=$((hung + 1))
            line="hung: still running at $limit s, ignored the stop and was killed (status 137)"
        else
            line="killed by signal 9 after $((milliseconds / 1000)).$((milliseconds % 1000 / 100)) s (status 137)"
        fi
        ;;
    *)
        if [ "$status" -gt 128 ]; then
            line="killed by signal $((status - 128)) (status $status)"
        else
            line="ended with status $status"
        fi
        ;;
    esac
    failed=$((failed + 1))
    report+="  start $index: $line, log $out/$index/log: $(grep -v '^ALSA lib' "$out/$index/log" | tail -n 1)"$'\n'
done < <(sort -n "$out/results")

if [ "$total" -eq "$starts" ] && [ "$failed" = 0 ] && [ "$notRun" = 0 ]; then
    echo "soak: $total of $starts starts ended with status 0"
    exit 0
fi
summary="soak: $failed of $starts starts failed ($hung of them hung)"
[ "$notRun" = 0 ] || summary+=", $notRun were not run: the script could not set them up"
echo "$summary:"
printf '%s' "$report"
if [ "$total" -ne "$starts" ]; then
    echo "soak: only $total of $starts starts reported a status" >&2
    exit 2
fi
# A start the script could not set up says nothing of the game: the run is the script's failure.
[ "$notRun" = 0 ] || exit 2
exit 1
