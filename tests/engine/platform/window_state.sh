#!/bin/bash
# The window's state is the player's (Xvfb with openbox): a size or full screen given on the command line
# leaves the remembered one; a remembered size too large for a smaller display opens at the largest 2:3 size
# that fits and is not stored over the player's unless they resize; maximised comes back after full screen
# and after a restart; `--fullscreen` is full screen from the window's first showing.
set -u
quorax="$1"
window_tools="wmctrl xev stdbuf"
source "$(dirname "$0")/window_lib.sh"

echo "== a size or full screen for one run leaves the player's"
start_display 1920x1440
start_game
xdotool windowsize "$window" 700 1050
wait_for size_is 700 1050 || fail "the window did not take 700x1050"
quit_game
start_game --window 800x1200
size_is 800 1200 || fail "--window 800x1200 opened at ${w}x${h}"
quit_game
start_game --fullscreen
wait_for size_is 1920 1440 || fail "--fullscreen opened at ${w}x${h}"
quit_game
start_game
size_is 700 1050 || fail "after one-off runs the window opened at ${w}x${h}, not the player's 700x1050"
full_screen && fail "a --fullscreen run made the next start full screen"
quit_game
stop_display

echo "== full screen from the first showing"
start_display 1920x1440
# Every create, map and configure of the top-level windows (the window manager's frames) from now on.
stdbuf -oL xev -root -event substructure >"$tmp/xev.log" 2>&1 &
xev=$!
pids+=("$xev")
# xev prints nothing until an event comes: a window made and closed until it shows.
poke() {
    xlogo -geometry 20x20+0+0 &
    local p=$!
    sleep 0.5
    kill "$p"
    wait "$p" 2>/dev/null
    grep -q "^MapNotify" "$tmp/xev.log"
}
wait_for poke || fail "xev saw no window"
start_game --fullscreen
wait_for size_is 1920 1440 || fail "--fullscreen opened at ${w}x${h}"
# The frame openbox put the game's window in: the top-level window holding it.
top="$window"
while :; do
    parent=$(xwininfo -id "$top" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    xwininfo -id "$parent" | grep -q "(the root window)" && break
    top="$parent"
done
top=$(printf '0x%x' "$top")
kill "$xev"
wait "$xev" 2>/dev/null
# The frame's geometry when it was mapped and at every change while shown.
shown=$(awk -v id="$top" '
    /^[A-Za-z]+ event,/ { type = $1; next }
    type != "" {
        line = $0; type_seen = type; type = ""
        n = split(line, parts, "window ")
        split(parts[n], rest, ","); if (rest[1] != id) next
        if (type_seen == "CreateNotify" || type_seen == "ConfigureNotify") {
            match(line, /\(-?[0-9]+,-?[0-9]+\), width [0-9]+, height [0-9]+/)
            geometry = substr(line, RSTART, RLENGTH)
            if (mapped) print geometry
        } else if (type_seen == "MapNotify") { mapped = 1; print "mapped " geometry }
        else if (type_seen == "UnmapNotify") { mapped = 0 }
    }' "$tmp/xev.log")
echo "the frame $top while shown:"
echo "$shown"
grep -q "^mapped " <<<"$shown" || fail "the frame's mapping was not seen"
grep -v -q "(0,0), width 1920, height 1440" <<<"$shown" &&
    fail "the window was shown at another size or place than the whole screen before full screen"
# Out of full screen: the remembered size, not the screen's.
xdotool windowactivate --sync "$window" key F11
wait_for size_is 700 1050 || fail "leaving full screen gave ${w}x${h}, not the remembered 700x1050"
quit_game
stop_display

echo "== a remembered size too large for a smaller display"
start_display 1920x1440
start_game
xdotool windowsize "$window" 800 1200
wait_for size_is 800 1200 || fail "the window did not take 800x1200"
quit_game
stop_display
start_display 1280x720
start_game
geometry
echo "opened at ${w}x${h}"
two_by_three || fail "the remembered 800x1200 opened at ${w}x${h} on a 1280x720 display: not 2:3"
inside 0 0 1280 720 || fail "the window ${w}x${h} (frame ${fw}x${fh} at ${fx},${fy}) leaves the 1280x720 display"
[ $(( fh + 3 )) -gt 720 ] || fail "${w}x${h} is not the largest 2:3 size that fits"
quit_game
stop_display
start_display 1920x1440
start_game
size_is 800 1200 || fail "the player's 800x1200 came back as ${w}x${h} after a start on a smaller display"
quit_game
stop_display
# A resize there is the player's.
start_display 1280x720
start_game
xdotool windowsize "$window" 400 600
wait_for size_is 400 600 || fail "the window did not take 400x600"
quit_game
stop_display

echo "== maximised across full screen and a restart"
start_display 1920x1440
start_game
size_is 400 600 || fail "the size left on the smaller display came back as ${w}x${h}"
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
wait_for maximized || fail "the window was not maximised: $(wm_state)"
wait_for bash -c "[ \$(xwininfo -id $window | sed -n 's/.*Width: *//p') -gt 1000 ]" || fail "no maximised size"
geometry
maxw=$w maxh=$h
echo "maximised at ${w}x${h}"
xdotool windowactivate --sync "$window" key F11
wait_for size_is 1920 1440 || fail "F11 did not fill the screen (${w}x${h})"
xdotool key F11
wait_for maximized || fail "out of full screen the window is not maximised again: $(wm_state)"
wait_for size_is "$maxw" "$maxh" || fail "out of full screen the window is ${w}x${h}, not ${maxw}x${maxh}"
quit_game
start_game
wait_for maximized || fail "the window was not maximised again after a restart: $(wm_state)"
wait_for size_is "$maxw" "$maxh" || fail "after a restart the window is ${w}x${h}, not ${maxw}x${maxh}"
wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
wait_for size_is 400 600 || fail "restored from maximised the window is ${w}x${h}, not 400x600"
quit_game
start_game
maximized && fail "the window was maximised again after the player restored it"
size_is 400 600 || fail "the window opened at ${w}x${h}, not 400x600"
quit_game
stop_display
echo "the window opens as the player left it"
