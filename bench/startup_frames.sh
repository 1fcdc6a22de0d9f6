#!/bin/bash
# Start-up and scene changes of the release game in a 640x960 window under Xvfb (Mesa's software renderer),
# from the game's frame log (--frame-log: the time of every drawn frame since the process started, and the
# running scene). Prints, per run: when the window showed the start-up picture (before the GL context), the
# splash's first frame, the title's first frame (its fade begun), the longest gap between frames from the
# first frame until the title's fade has ended, and, with a save past the map tutorial, the longest gap in
# the temple once it runs and over the change from the temple to the map (from the fade's first frame until
# two seconds after the map runs).
#
#   bench/startup_frames.sh [QUORAX] [SAVE_FOLDER] [RUNS]
#
# SAVE_FOLDER as for bench/game_fps.sh (the playthrough test leaves one when QX_PLAYTHROUGH_KEEP_SAVE names a
# folder); without one only the start-up is measured. The load average is printed before and after.
set -u
quorax="${1:-build/release/shell/quorax}"
save="${2:-}"
runs="${3:-3}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QX_SETTING_GameServerURL="https://127.0.0.1:9" QX_SETTING_ConfigHostURL="http://127.0.0.1:9"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for run in $(seq "$runs"); do
    export XDG_DATA_HOME="$tmp/data$run" XDG_CACHE_HOME="$tmp/cache$run"
    mkdir -p "$XDG_DATA_HOME/quorax"
    [ -n "$save" ] && cp -r "$save"/. "$XDG_DATA_HOME/quorax/"
    frames="$tmp/frames$run.log"
    xvfb-run -a -s "-screen 0 640x960x24" bash -c '
        quorax="$1"; frames="$2"; has_save="$3"; log="$4"
        "$quorax" --frame-log "$frames" >"$log" 2>&1 &
        game=$!
        # Until the title has run for two seconds (its fade is one).
        for _ in $(seq 100); do
            grep -q "^[0-9.]* CTitleScene$" "$frames" 2>/dev/null && break
            sleep 0.1
        done
        sleep 2
        if [ "$has_save" = 1 ]; then
            xdotool mousemove 320 480
            xdotool mousemove 320 740 click 1; sleep 3             # start: the temple
            # Its talks (a tap in their box) end in the ability window; its close tab.
            for i in $(seq 26); do xdotool mousemove 320 810 click 1; sleep 0.5; done
            xdotool mousemove 45 870 click 1; sleep 2
            xdotool mousemove 568 880 click 1; sleep 4             # the HUD map button: the map
        fi
        kill -TERM $game; wait $game
    ' _ "$quorax" "$frames" "$([ -n "$save" ] && echo 1 || echo 0)" "$tmp/game$run.log"
    awk -v run="$run" '
        function ms(s) { return sprintf("%.0f ms", s * 1000) }
        $2 == "StartUpPicture" { picture = $1; next }
        {
            gap = (last != "") ? $1 - last : 0
            last = $1
        }
        splash == "" { splash = $1 }
        title == "" && $2 ~ /CTitleScene/ { title = $1 }
        titleRuns == "" && $2 == "CTitleScene" { titleRuns = $1 }
        titleRuns == "" || $1 <= titleRuns { if (gap > startGap) startGap = gap }
        $2 == "CTempleScene" { if (gap > templeGap) templeGap = gap; temple = 1 }
        mapFade == "" && $2 ~ />CMapScene/ { mapFade = $1 }
        mapRuns == "" && $2 == "CMapScene" { mapRuns = $1 }
        mapFade != "" && (mapRuns == "" || $1 <= mapRuns + 2) { if (gap > mapGap) mapGap = gap }
        END {
            line = sprintf("run %d: start-up picture %s, splash %s, title %s, longest start-up gap %s", run,
                           picture == "" ? "none" : ms(picture), ms(splash), title == "" ? "never" : ms(title),
                           ms(startGap))
            if (temple) line = line sprintf(", in the temple %s", ms(templeGap))
            if (mapFade != "") line = line sprintf(", temple to map %s", ms(mapGap))
            else if (temple) line = line ", the map never came"
            print line
        }' "$frames"
    grep -i "device not closed" "$tmp/game$run.log"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
