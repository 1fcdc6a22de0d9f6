#!/bin/bash
# A message of the game's, in Chinese, shown as a run with a window shows it: under Xvfb SDL's dialog must
# come up (it draws with the X server's core fonts, which scripts/setup installs), take Return on its button,
# and let the call return without "cannot show the dialog". The dialog blocks its caller until answered, so
# every wait here is bounded. With a second argument the screen with the dialog up is saved there as a PNG.
set -u
probe="$1"
shot="${2:-}"
title="天使之羽"
message="天使之羽的持有数将超过上限（9999枚），请先使用一些再购入。"

fail() { echo "FAIL: $*"; exit 1; }

if [ "${3:-}" != --under-display ]; then
    command -v xvfb-run >/dev/null || fail "xvfb-run not found (scripts/setup installs it)"
    command -v xdotool >/dev/null || fail "xdotool not found (scripts/setup installs it)"
    exec timeout 90 env -u QX_HEADLESS xvfb-run -a bash "$0" "$probe" "$shot" --under-display
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# fontconfig, libdbus and Xlib's locale and font-set code keep one-time buffers they never free.
printf 'leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libX11.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0"

timeout 30 "$probe" "$title" "$message" >"$tmp/probe.log" 2>&1 &
pid=$!

# SDL types the dialog's WM_NAME in a way xdotool's name search cannot read, so the window is told by the
# name getwindowname reads (_NET_WM_NAME).
window=""
for _ in $(seq 1 150); do
    for id in $(xdotool search --classname '' 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ] && window=$id
    done
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    wait "$pid"
    fail "no dialog came up: $(cat "$tmp/probe.log")"
fi
sleep 0.3 # drawn once before the picture
if [ -n "$shot" ]; then
    import -window root "$shot" || echo "the screenshot failed"
fi
timeout 10 xdotool windowfocus --sync "$window" key Return || fail "xdotool could not answer the dialog"
wait "$pid"
status=$?
cat "$tmp/probe.log"
[ "$status" = 0 ] || fail "the probe exited with $status (124: the dialog was never answered)"
grep -q "message box returned" "$tmp/probe.log" || fail "the call did not return"
grep -q "cannot show the dialog" "$tmp/probe.log" && fail "the dialog was not shown"
grep -qF "MessageBox: $title: $message" "$tmp/probe.log" || fail "the message was not logged"
echo "the dialog came up and closed on Return"
