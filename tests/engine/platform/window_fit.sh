#!/bin/bash
# The game's window on real displays (Xvfb with the openbox window manager): it opens inside a laptop's
# screen with the whole 2:3 picture and a tap on the start button's scaled place starts the game; a 2x
# desktop (Xft.dpi 192) opens it at twice the size; F11 fills the screen and back; square and tall windows
# show the picture between bars with the buttons where they are drawn; size and full screen come back after a
# restart; a still screen after a resize, and after the window was covered and uncovered, shows the whole
# picture. Every wait is on a condition, bounded far
# beyond what load reaches. Screenshots go to the output folder (second argument).
set -u
quorax="$1"
out="${2:-$PWD/window_fit_output}"
mkdir -p "$out"

window_tools="xrdb xlogo import convert compare"
source "$(dirname "$0")/window_lib.sh"

# Seconds since the game started on the frame log's clock (the kernel's boot-time clock, which /proc/uptime
# reads).
game_seconds() {
    local started
    started=$(sed 's/.*) //' "/proc/$game/stat" | cut -d' ' -f20)
    awk -v s="$started" -v hz="$(getconf CLK_TCK)" '{ printf "%.4f", $1 - s / hz }' /proc/uptime
}
# Whether N frames were drawn after second T; the last of them read its input after T (its pass began
# after the one before it was logged).
frames_after() { [ "$(awk -v t="$2" '$1 > t' "$tmp/frames.log" | wc -l)" -ge "$1" ]; }

# The picture's place in the client (px py pw ph): the largest 2:3 box, centred.
picture() {
    geometry
    local k=$(( w / 2 < h / 3 ? w / 2 : h / 3 ))
    pw=$(( k * 2 )); ph=$(( k * 3 ))
    px=$(( (w - pw) / 2 )); py=$(( (h - ph) / 2 ))
}

# Clicks at design point (dx, dy) of the 640x960 picture.
tap_design() {
    picture
    local cx=$(( px + $1 * pw / 640 )) cy=$(( py + $2 * ph / 960 ))
    xdotool mousemove --window "$window" "$cx" "$cy" click 1
}

# The share of the client's pixels that are pure black, in percent, and a screenshot into $out/$1.png.
black_percent() {
    geometry
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$tmp/shot.png" || fail "no screenshot"
    cp "$tmp/shot.png" "$out/$1.png"
    convert "$tmp/shot.png" -fill white +opaque black -fill black -opaque black -format '%[fx:int(100*(1-mean)+0.5)]' info:
}

# The client shows the whole picture and black bars only: its black share is the bars' (to a few percent:
# the title has some black of its own) and a screenshot goes to $out/$1.png. An empty or stale back buffer
# after a resize stays wrong (70 % black on the title), however long it is looked at.
# The game may not have drawn at the new size yet: looked at again for up to a minute, far past any frame.
shows_picture() {
    local bars black i
    for i in $(seq 1 120); do
        picture
        bars=$(( 100 - (100 * pw * ph + w * h / 2) / (w * h) ))
        black=$(black_percent "$1")
        [ "$black" -ge $(( bars - 1 )) ] && [ "$black" -le $(( bars + 5 )) ] && break
        sleep 0.5
    done
    echo "$1: ${w}x${h}, picture ${pw}x${ph}, ${black}% black, bars ${bars}%"
    [ "$black" -ge $(( bars - 1 )) ] && [ "$black" -le $(( bars + 5 )) ] ||
        fail "$1: ${black}% of the window is black where its bars are ${bars}%"
}

# The start button, in design points.
start_x=320
start_y=740

started() { grep -q "CNameEntryScene" "$tmp/frames.log"; }

echo "== a 1366x768 laptop"
start_display 1366x768
start_game
geometry
echo "window at ${x},${y} size ${w}x${h}"
frame=$(xwininfo -id "$window" -frame 2>/dev/null | sed -n 's/.*Absolute upper-left Y: *//p')
[ "$y" -ge 0 ] && [ $(( y + h )) -le 768 ] && [ "$x" -ge 0 ] && [ $(( x + w )) -le 1366 ] ||
    fail "the window ${w}x${h} at ${x},${y} leaves the 1366x768 screen"
[ $(( w * 3 - h * 2 )) -le 3 ] && [ $(( h * 2 - w * 3 )) -le 3 ] || fail "the window ${w}x${h} is not 2:3"
[ "$h" -lt 768 ] || fail "the window leaves no room for its title bar"
shows_picture laptop_1366x768_title
# What the player sees: the whole screen, the window's frame with it.
import -window root "$out/laptop_1366x768_screen.png" || fail "no screenshot of the screen"
tap_design "$start_x" "$start_y"
wait_for started || fail "a tap on the start button's scaled place did not start the game"
quit_game
stop_display
rm -rf "$XDG_DATA_HOME"

echo "== a 3840x2160 display at a desktop scale of 2"
start_display 3840x2160 "Xft.dpi: 192"
start_game
size_is 1280 1920 || fail "the window opened at ${w}x${h}, not 1280x1920"
quit_game
stop_display
rm -rf "$XDG_DATA_HOME"

echo "== resizes, full screen and back, and a restart"
start_display 1920x1200
start_game
size_is 640 960 || fail "the window opened at ${w}x${h}, not 640x960 where it fits"
# A resize and back, then a still title: the whole picture, not an empty back buffer.
xdotool windowsize "$window" 690 990
wait_for size_is 690 990 || fail "the window did not take 690x990"
xdotool windowsize "$window" 640 960
wait_for size_is 640 960 || fail "the window did not come back to 640x960"
sleep 3
shows_picture after_resize_640x960
# Covered by another window and uncovered: the whole picture again, not what covered it.
geometry
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$tmp/before_cover.png" || fail "no screenshot"
xlogo -geometry "480x600+$(( x + 80 ))+$(( y + 180 ))" &
cover=$!
pids+=("$cover")
wait_for bash -c 'xdotool search --onlyvisible --class xlogo >/dev/null 2>&1' || fail "xlogo did not come up"
sleep 1
kill "$cover"
wait "$cover" 2>/dev/null
uncovered() {
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$tmp/uncovered.png" || return 1
    cp "$tmp/uncovered.png" "$out/uncovered_640x960.png"
    # The feathers move between the two (a few percent); a region left as the cover drew it is near half.
    changed=$(compare -metric AE -fuzz 25% "$tmp/before_cover.png" "$tmp/uncovered.png" null: 2>&1 >/dev/null)
    [ "${changed%%.*}" -lt $(( w * h * 15 / 100 )) ]
}
wait_for uncovered || fail "after an exposure ${changed} pixels of the title differ from before it"
echo "uncovered: ${changed} pixels differ from before the cover"
# F11 fills the screen, and again goes back.
xdotool windowactivate --sync "$window" key F11
wait_for size_is 1920 1200 || fail "F11 did not fill the screen (${w}x${h})"
shows_picture full_screen_1920x1200
xdotool key F11
wait_for size_is 640 960 || fail "F11 did not go back to the window (${w}x${h})"
# Alt+Enter the same; Escape leaves full screen.
xdotool key alt+Return
wait_for size_is 1920 1200 || fail "Alt+Enter did not fill the screen (${w}x${h})"
xdotool key Escape
wait_for size_is 640 960 || fail "Escape did not leave full screen (${w}x${h})"
# A square window: bars beside the picture; a tap on a bar does nothing, the start button works.
xdotool windowsize "$window" 800 800
wait_for size_is 800 800 || fail "the window did not take 800x800"
sleep 1
shows_picture square_800x800
# The bar first, then the start button: the game starts only after the second (the first has been read by
# the frames drawn after it, which still show the title).
xdotool mousemove --window "$window" 20 400 click 1
bar_tap=$(game_seconds)
wait_for frames_after 2 "$(awk -v t="$bar_tap" 'BEGIN { printf "%.4f", t + 0.02 }')" ||
    fail "no frames after the tap on the bar"
started && fail "a tap on a bar started the game"
tap_design "$start_x" "$start_y"
wait_for started || fail "the start button did not start the game after a tap on a bar"
quit_game
# Kept: the square size.
start_game
size_is 800 800 || fail "the size did not come back after a restart (${w}x${h})"
# A tall window: bars above and below.
xdotool windowsize "$window" 500 1100
wait_for size_is 500 1100 || fail "the window did not take 500x1100"
sleep 1
shows_picture tall_500x1100
tap_design "$start_x" "$start_y"
wait_for started || fail "the start button did not start the game in a tall window"
xdotool key F11
wait_for size_is 1920 1200 || fail "F11 did not fill the screen (${w}x${h})"
quit_game
start_game
size_is 1920 1200 || fail "full screen did not come back after a restart (${w}x${h})"
xdotool key F11
wait_for size_is 500 1100 || fail "leaving full screen did not give the kept window size (${w}x${h})"
quit_game
stop_display
echo "the window fits, resizes, goes full screen, remembers, and taps land where drawn"
