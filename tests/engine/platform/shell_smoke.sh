#!/bin/bash
# Runs the program for a few frames headless and in a 640x960 window under Xvfb.
# Both runs must end with status 0, and the window's last frame must hold the same pixels as the headless one.
set -u
quorax="$1"
frames=12
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"

fail() { echo "FAIL: $*"; exit 1; }

headless=$(QX_HEADLESS=1 "$quorax" --frames "$frames" --checksum) || fail "headless run exited with $?"
echo "$headless"
grep -q "headless surface 640x960" <<<"$headless" || fail "headless run did not use the headless surface"
headless_sum=$(sed -n 's/^frame checksum: //p' <<<"$headless")
[ -n "$headless_sum" ] && [ "$headless_sum" != "0000000000000000" ] || fail "headless run gave no checksum"
[ -d "$XDG_DATA_HOME/quorax" ] && [ -d "$XDG_CACHE_HOME/quorax" ] || fail "writable and caches folders missing"

"$quorax" --frames nope >/dev/null 2>&1 && fail "a bad --frames value was accepted"

# scripts/setup installs xvfb: without it the window path would go untested.
command -v xvfb-run >/dev/null || fail "xvfb-run not found (scripts/setup installs it)"
# libdbus (reached through SDL) keeps a one-time buffer it never frees.
printf 'leak:libdbus-1.so\n' >"$tmp/lsan.supp"
window=$(env -u QX_HEADLESS LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0" \
    xvfb-run -a "$quorax" --frames "$frames" --checksum) || fail "window run exited with $?"
echo "$window"
grep -q "window surface 640x960" <<<"$window" || fail "window run did not open a 640x960 window"
window_sum=$(sed -n 's/^frame checksum: //p' <<<"$window")
[ "$window_sum" = "$headless_sum" ] || fail "window pixels ($window_sum) differ from headless ($headless_sum)"
echo "window and headless frames match"
