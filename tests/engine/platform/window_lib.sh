# What the window tests share (sourced): an X server with the openbox window manager, the game started and
# quit on the test's save folder, the window's geometry and state. Every wait is on a condition, bounded far
# beyond what load reaches. Needs $quorax; a script names the tools it needs besides in $window_tools, and
# may set $cleanup_signal (TERM when unset) for what is left running when it ends.

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb openbox xdotool xwininfo xprop ${window_tools:-}; do
    command -v "$tool" >/dev/null || fail "$tool not found (scripts/setup installs it)"
done

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -"${cleanup_signal:-TERM}" "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
printf 'leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0"
# shell_smoke checks the game's runs for leaks; the leak checker's stop of every thread at exit fails now
# and then on a loaded machine, which is not these tests' matter.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QX_SETTING_GameServerURL="https://127.0.0.1:9" QX_SETTING_ConfigHostURL="http://127.0.0.1:9"
unset QX_HEADLESS GDK_SCALE
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"

# Polls a command every 0.2 s for up to 120 s.
wait_for() {
    local i
    for i in $(seq 1 600); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# openbox on $DISPLAY; its pid joins display_pids.
start_openbox() {
    openbox >"$tmp/openbox.log" 2>&1 &
    pids+=($!)
    display_pids+=($!)
    wait_for bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "openbox did not start: $(cat "$tmp/openbox.log")"
}

# An Xvfb display WIDTHxHEIGHT, no window manager.
start_xvfb() {
    exec 5>"$tmp/displayfd"
    # -noreset: a client that leaves (xwininfo, xrdb) does not reset the server under the next one.
    Xvfb -displayfd 5 -noreset -screen 0 "${1}x24" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    local xvfb=$!
    pids+=("$xvfb")
    display_pids=("$xvfb")
    exec 5>&-
    wait_for test -s "$tmp/displayfd" || skip "Xvfb cannot run here: $(cat "$tmp/xvfb.log")"
    export DISPLAY=":$(head -n1 "$tmp/displayfd")"
    : >"$tmp/displayfd"
    wait_for xwininfo -root >/dev/null 2>&1 || skip "Xvfb does not answer"
}

# An Xvfb display WIDTHxHEIGHT with openbox, and the X resources given (e.g. "Xft.dpi: 192").
start_display() {
    start_xvfb "$1"
    if [ -n "${2:-}" ]; then
        echo "$2" | xrdb -nocpp -merge || fail "xrdb could not set the resources"
    fi
    start_openbox
}

stop_display() {
    kill "${display_pids[@]}" 2>/dev/null
    wait "${display_pids[@]}" 2>/dev/null
}

# Starts the game (arguments passed on) on the test's save folder; sets $game and $window once the title
# is drawn.
start_game() {
    : >"$tmp/frames.log"
    "$quorax" --frame-log "$tmp/frames.log" "$@" >"$tmp/game.log" 2>&1 &
    game=$!
    pids+=("$game")
    wait_for grep -q "Title: ready" "$tmp/game.log" || fail "the title never came: $(tail -n 20 "$tmp/game.log")"
    window=""
    wait_for find_window || fail "no game window"
    wait_for grep -q "CTitleScene$" "$tmp/frames.log" || fail "no frame of the title"
}
find_window() { window=$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -n1); [ -n "$window" ]; }

quit_game() {
    # A stop signal ends the game as closing its window does, its window's state kept.
    kill -TERM "$game"
    wait "$game"
    local status=$?
    [ "$status" = 0 ] || fail "the game exited with $status: $(tail -n 20 "$tmp/game.log")"
}

# The client area: sets x y w h (absolute).
geometry() {
    local info
    kill -0 "$game" 2>/dev/null || fail "the game ended: $(tail -n 20 "$tmp/game.log")"
    info=$(xwininfo -id "$window")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
}
size_is() { geometry; [ "$w" = "$1" ] && [ "$h" = "$2" ]; }
# The window manager's frame round the client (its _NET_FRAME_EXTENTS): sets fx fy fw fh.
frame_geometry() {
    local extents el er et eb
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r el er et eb <<<"${extents:-0,0,0,0}"
    fx=$(( x - el )); fy=$(( y - et )); fw=$(( w + el + er )); fh=$(( h + et + eb ))
}
# Whether the window's client and frame lie inside the box X Y W H.
inside() {
    geometry
    frame_geometry
    [ "$fx" -ge "$1" ] && [ "$fy" -ge "$2" ] && [ $(( fx + fw )) -le $(( $1 + $3 )) ] &&
        [ $(( fy + fh )) -le $(( $2 + $4 )) ]
}
# Whether w x h is of the screen's 2:3 shape (to a step).
two_by_three() { [ $(( w * 3 - h * 2 )) -le 3 ] && [ $(( h * 2 - w * 3 )) -le 3 ]; }
# The window manager's states of the window (_NET_WM_STATE).
wm_state() { xprop -id "$window" _NET_WM_STATE 2>/dev/null; }
maximized() { wm_state | grep -q _NET_WM_STATE_MAXIMIZED_VERT && wm_state | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
full_screen() { wm_state | grep -q _NET_WM_STATE_FULLSCREEN; }
