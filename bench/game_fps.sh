#!/bin/bash
# Frame rates of the release game in a 640x960 window under Xvfb (Mesa's software renderer) on the title, the
# temple and the map: the game runs with --stats (a line per period: frames drawn per second, the director's
# mean and median time per frame, the longest gap, the frames' draws, pixels and blended pixels) and xdotool
# clicks through the screens as a person would.
#
#   bench/game_fps.sh [QUORAX] [SAVE_FOLDER] [SECONDS_PER_SCREEN]
#
# SAVE_FOLDER holds a save past the map tutorial (the title's start then leads to the temple, whose talks the
# script reads by tapping their box, then closes the ability window they open, and the HUD's map button leads
# to the map). With QX_FPS_SHOT=FILE.png the last screen is saved. The playthrough test leaves a save when asked:
#   QX_PLAYTHROUGH_KEEP_SAVE=/tmp/qxsave build/test/tests/game_scene_tests \
#       --gtest_filter='*ALongPressEndTheTutorial*'
# Without one only the title is measured.
set -u
quorax="${1:-build/release/shell/quorax}"
save="${2:-}"
seconds="${3:-10}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
export QX_SETTING_GameServerURL="https://127.0.0.1:9" QX_SETTING_ConfigHostURL="http://127.0.0.1:9"
mkdir -p "$XDG_DATA_HOME/quorax"
[ -n "$save" ] && cp -r "$save"/. "$XDG_DATA_HOME/quorax/"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# Inside the X server: start the game, find its window, click through the screens.
xvfb-run -a -s "-screen 0 640x960x24" bash -c '
    quorax="$1"; seconds="$2"; has_save="$3"; log="$4"
    "$quorax" --stats "$seconds" >"$log" 2>&1 &
    game=$!
    click() { xdotool mousemove "$1" "$2" click 1; }
    # With frames through the X socket (a window that fell back to EGL), a pointer resting on the window'"'"'s
    # top rows, where it starts, made Xvfb spend most of a core taking each frame in.
    sleep 2; xdotool mousemove 320 480
    sleep $((seconds * 2 + 1))               # the splash, then the title measured
    if [ "$has_save" = 1 ]; then
        click 320 740; sleep 3                      # start: the temple
        # Reads the temple'"'"'s talks (a tap in their box), which end in the ability window; its close tab.
        for i in $(seq 26); do click 320 810; sleep 0.5; done
        click 45 870; sleep $((seconds * 2))
        click 568 880; sleep 3                      # the HUD map button: the map, and the guide'"'"'s talk there
        for i in $(seq 12); do click 320 810; sleep 0.5; done
        sleep $((seconds * 2 + 3))
        [ -n "${QX_FPS_SHOT:-}" ] && import -window root "$QX_FPS_SHOT"
    fi
    kill -TERM $game; wait $game
' _ "$quorax" "$seconds" "$([ -n "$save" ] && echo 1 || echo 0)" "$tmp/game.log"
grep "quorax: stats" "$tmp/game.log"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
