#!/bin/bash
# One game per save folder, on a desktop (Xvfb with openbox). A second start on the folder of a running game
# ends with status 0 having written nothing: it brings the running game's window to the front (one window
# left), or, where that game has no window, says in a message and the log that the game is already running.
# A game killed with SIGKILL leaves no lock to hold the next start; a headless run with a folder of its own
# runs beside a game. Every wait is on a condition, bounded far beyond what load reaches.
set -u
quorax="$1"

window_tools="xlogo"
# A start answering the game's running with a message waits in the dialog, where a stop signal does not end it.
cleanup_signal=KILL
source "$(dirname "$0")/window_lib.sh"
saves="$XDG_DATA_HOME/quorax"
start_display 1280x1024

game_windows() { xdotool search --onlyvisible --name '^[Qq]uorax$' 2>/dev/null; }
one_window() { [ "$(game_windows | wc -l)" = 1 ]; }
active_window() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')"; }

# Starts the game in a window (arguments passed on) into log $1; sets $game and $window.
start_game() {
    local log="$1"
    shift
    "$quorax" "$@" >"$log" 2>&1 &
    game=$!
    pids+=("$game")
    wait_for grep -q "Title: ready" "$log" || fail "the title never came: $(tail -n 20 "$log")"
    wait_for one_window || fail "not one game window: $(game_windows | wc -l)"
    window=$(game_windows)
}

# The folder as it stands: every name with its inode, size and contents' sum.
folder_state() { (cd "$saves" && find . -printf '%p %i %s\n' | sort && find . -type f -exec md5sum {} + | sort); }

echo "== a second start beside a game without a window: a message, the log, status 0, nothing written"
QX_HEADLESS=1 "$quorax" >"$tmp/headless.log" 2>&1 &
headless=$!
pids+=("$headless")
wait_for grep -q "Title: ready" "$tmp/headless.log" || fail "the headless game never reached the title"
before=$(folder_state)
"$quorax" >"$tmp/second.log" 2>&1 &
second=$!
pids+=("$second")
# SDL types the dialog's WM_NAME in a way xdotool's name search cannot read: it is told by _NET_WM_NAME.
dialog_up() {
    local id
    for id in $(xdotool search --classname '' 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Quorax ] && dialog=$id && return 0
    done
    return 1
}
dialog=""
wait_for dialog_up || fail "no message came up: $(tail -n 20 "$tmp/second.log")"
xdotool windowfocus --sync "$dialog" key Return || fail "xdotool could not answer the message"
wait "$second"
status=$?
cat "$tmp/second.log"
[ "$status" = 0 ] || fail "the second start ended with $status"
grep -q "MessageBox: Quorax: 游戏已经在运行。" "$tmp/second.log" || fail "the message was not logged"
grep -q "quorax: the game is already running on $saves/" "$tmp/second.log" || fail "the log does not say it runs"
grep -q "Title: ready" "$tmp/second.log" && fail "the second start ran the game"
[ "$(folder_state)" = "$before" ] || fail "the second start changed the save folder: $(diff <(echo "$before") <(folder_state))"
kill -0 "$headless" || fail "the first game ended"
grep -q "asked for the window: none to bring to the front" "$tmp/headless.log" || fail "the first game was not asked"
kill -TERM "$headless"
wait "$headless" || fail "the headless game ended with $?"

echo "== a second start beside a game with a window: that window to the front, one window, status 0"
start_game "$tmp/first.log"
first=$game
xlogo -geometry 600x600+0+0 &
cover=$!
pids+=("$cover")
wait_for bash -c 'xdotool search --onlyvisible --class xlogo >/dev/null 2>&1' || fail "xlogo did not come up"
cover_window=$(xdotool search --onlyvisible --class xlogo | head -n1)
xdotool windowactivate "$cover_window"
wait_for bash -c "[ \"\$(printf '%d' \"\$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')\")\" = $cover_window ]" ||
    fail "the cover never took the focus"
"$quorax" >"$tmp/second.log" 2>&1
status=$?
cat "$tmp/second.log"
[ "$status" = 0 ] || fail "the second start ended with $status"
grep -q "quorax: the game is already running on $saves/; its window was brought to the front" "$tmp/second.log" ||
    fail "the second start did not say it brought the game's window to the front"
grep -q "MessageBox:" "$tmp/second.log" && fail "a message where the window came to the front"
grep -q "asked for the window: brought to the front" "$tmp/first.log" || fail "the first game was not asked"
raised() { [ "$(active_window)" = "$window" ]; }
wait_for raised || fail "the game's window is not the active one: $(active_window), not $window"
one_window || fail "not one game window: $(game_windows | wc -l)"
kill "$cover"
wait "$cover" 2>/dev/null

echo "== a game killed with SIGKILL holds nothing: the next start runs, beside a headless run of its own folder"
kill -KILL "$first"
wait "$first" 2>/dev/null
wait_for bash -c '! xdotool search --onlyvisible --name "^[Qq]uorax$" >/dev/null 2>&1' || fail "the killed game's window stayed"
start_game "$tmp/next.log"
grep -q "already running" "$tmp/next.log" && fail "the killed game's lock held the next start"
own=$(XDG_DATA_HOME="$tmp/own" QX_HEADLESS=1 "$quorax" --frames 5 --step 0.016 --checksum 2>&1) ||
    fail "a headless run with its own folder ended with $?: $own"
grep -q "already running" <<<"$own" && fail "a headless run with its own folder found the game running"
grep -q "^frame checksum: " <<<"$own" || fail "the headless run with its own folder drew nothing: $own"
kill -TERM "$game"
wait "$game" || fail "the game ended with $?"
[ -e "$saves/.socket" ] && fail "the game left its socket behind"
echo "one game per save folder: raised, told, and never held by a killed game"
