#!/bin/bash
# The game's window beside other windows (Xvfb; openbox where a window manager is meant): without a window
# manager it has its icon (_NET_WM_ICON: the installed icons' 64-pixel picture) and its title "Quorax", and a
# stored width it cannot take (1e9) opens the fitted size; with openbox, on a save past the tutorial, the
# first loss of the focus after a start pauses and saves, a window that covered the paused game leaves the
# paused picture when it closes (no frame of the loop drawn meanwhile), the focus back resumes and every
# later loss pauses and saves again. Every wait is on a condition, bounded far beyond what load reaches.
# Usage: window_desktop.sh QUORAX SAVE_PROBE [OUTPUT_FOLDER]
set -u
quorax="$1"
save_probe="$2"
out="${3:-$PWD/window_desktop_output}"
mkdir -p "$out"

window_tools="xlogo import convert compare od"
source "$(dirname "$0")/window_lib.sh"
icon_file="$(dirname "$quorax")/assets/icons/icon_64.png"
[ -f "$icon_file" ] || fail "no built icon at $icon_file"

frames() { wc -l <"$tmp/frames.log"; }
backgrounds() { grep -c "entered the background; progress saved" "$tmp/game.log"; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# The game window's own pixels (what the X server holds for it) into $tmp/$1.png and $out/$1.png.
shoot() {
    import -window "$window" "$tmp/$1.png" || fail "no screenshot of the game's window"
    cp "$tmp/$1.png" "$out/$1.png"
}
# Pixels of $tmp/$1.png and $tmp/$2.png that differ (by more than a rounding).
differing() { compare -metric AE -fuzz 2% "$tmp/$1.png" "$tmp/$2.png" null: 2>&1 >/dev/null; }

echo "== no window manager: the icon, the title, a width it cannot take"
start_xvfb 1920x1200
mkdir -p "$XDG_DATA_HOME/quorax"
printf '<?xml version="1.0"?>\n<userDefaults>\n<integer key="WindowWidth">1e9</integer>\n<integer key="WindowHeight">960</integer>\n</userDefaults>\n' \
    >"$XDG_DATA_HOME/quorax/UserDefaults.store.xml"
start_game
size_is 640 960 || fail "a stored width of 1e9 opened ${w}x${h}, not the fitted 640x960"
[ "$(xdotool getwindowname "$window")" = Quorax ] || fail "the title is '$(xdotool getwindowname "$window")'"
# width, height, then a pixel a number (0xAARRGGBB), as the window system holds it.
xprop -id "$window" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON | sed -e 's/^_NET_WM_ICON=//' -e 's/, */\n/g' \
    >"$tmp/icon.txt"
[ "$(sed -n 1,2p "$tmp/icon.txt" | tr '\n' ' ')" = "64 64 " ] ||
    fail "_NET_WM_ICON is not a 64x64 icon: $(head -c 200 "$tmp/icon.txt")"
# The built picture the same way; a transparent pixel's colour does not count.
convert "$icon_file" -depth 8 RGBA:- | od -An -v -tu1 -w4 |
    awk '{ printf "%.0f\n", ($4 == 0 ? 0 : $4 * 16777216 + $1 * 65536 + $2 * 256 + $3) }' >"$tmp/drawn.txt"
sed -n '3,$p' "$tmp/icon.txt" | awk '{ printf "%.0f\n", (int($1 / 16777216) == 0 ? 0 : $1) }' >"$tmp/shown.txt"
[ "$(wc -l <"$tmp/drawn.txt")" = 4096 ] || fail "the drawn icon is not 64x64"
cmp -s "$tmp/drawn.txt" "$tmp/shown.txt" || fail "the window's icon is not the drawn one: $(diff "$tmp/drawn.txt" "$tmp/shown.txt" | head -n 5)"
quit_game
# A size the game fitted, not the player, is not stored over the one remembered (it opens fitted again).
grep -q '<integer key="WindowWidth">640</integer>' "$XDG_DATA_HOME/quorax/UserDefaults.store.xml" &&
    fail "the fitted width was stored over the remembered one: $(cat "$XDG_DATA_HOME/quorax/UserDefaults.store.xml")"
start_game
size_is 640 960 || fail "the second start after a stored width of 1e9 opened ${w}x${h}, not the fitted 640x960"
quit_game
stop_display
rm -rf "$XDG_DATA_HOME"

echo "== openbox: focus lost, covered while paused, focus back"
start_display 1920x1200
"$save_probe" || fail "no save past the tutorial could be written"
start_game
geometry
wait_for focused "$window" || fail "the game's window never had the focus"
# A window beside the game takes the focus: the first loss after the start.
xlogo -name holder -geometry "200x200+$(( x + 700 ))+$(( y + 100 ))" &
pids+=($!)
wait_for bash -c 'xdotool search --onlyvisible --classname holder >/dev/null 2>&1' || fail "xlogo did not come up"
holder=$(xdotool search --onlyvisible --classname holder | head -n1)
wait_for focused "$holder" || fail "the window beside the game did not take the focus"
wait_for bash -c "[ \$(grep -c 'entered the background; progress saved' '$tmp/game.log') -ge 1 ]" ||
    fail "the first loss of the focus did not pause and save: $(tail -n 5 "$tmp/game.log")"
paused_frames=$(frames)
shoot paused
# A window over the paused game, focused, then closed: the focus goes back to the one beside.
xlogo -name cover -geometry "480x600+$(( x + 80 ))+$(( y + 180 ))" &
cover=$!
pids+=("$cover")
wait_for bash -c 'xdotool search --onlyvisible --classname cover >/dev/null 2>&1' || fail "the cover did not come up"
covered() { shoot covered; [ "$(differing paused covered)" -gt 100000 ]; }
wait_for covered || fail "the cover never showed over the game ($(differing paused covered) pixels differ)"
kill "$cover"
wait "$cover" 2>/dev/null
wait_for focused "$holder" || fail "the focus did not go back to the window beside the game"
uncovered() { shoot uncovered; [ "$(differing paused uncovered)" -lt 100 ]; }
wait_for uncovered || fail "after the cover closed the paused game's window differs in $(differing paused uncovered) pixels"
[ "$(frames)" = "$paused_frames" ] || fail "the paused game drew $(( $(frames) - paused_frames )) frames of its loop"
[ "$(backgrounds)" = 1 ] || fail "the game went to the background $(backgrounds) times, not once"
echo "the paused picture came back after the cover"
# The focus back resumes; the next loss pauses and saves again.
xdotool windowactivate "$window"
wait_for bash -c "[ \$(wc -l <'$tmp/frames.log') -gt $(( paused_frames + 2 )) ]" || fail "the focus back did not resume the game"
xdotool windowactivate "$holder"
wait_for bash -c "[ \$(grep -c 'entered the background; progress saved' '$tmp/game.log') -ge 2 ]" ||
    fail "the second loss of the focus did not pause and save"
quit_game
stop_display
echo "the window has its icon and title, pauses at every loss of the focus and repaints while paused"
