#!/bin/bash
# Runs the game headless and in a 640x960 window under Xvfb, each for the same frames at a fixed step and
# seed: both must start, reach the title (with the game server unreachable) and end with status 0, the
# window's last frame holding the same picture as the headless one (the feathers turn under smooth filtering,
# where the two GL paths may round an edge pixel one level apart). Ending (after the frames, or on SIGTERM)
# runs the background pass and closes the audio device.
set -u
quorax="$1"
frames=100
step=0.0166666666666667
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
# Nothing listens there: the sign-in fails and the game goes on.
export QX_SETTING_GameServerURL="https://127.0.0.1:9" QX_SETTING_ConfigHostURL="http://127.0.0.1:9"

fail() { echo "FAIL: $*"; exit 1; }
# OpenAL complains at exit about a device left open: every way out closes it.
closed_audio() { ! grep -q "device not closed" <<<"$1" || fail "$2 left the audio device open"; }

# fontconfig (the labels' font lookup) and libdbus (reached through SDL) keep one-time buffers they never free.
printf 'leak:libfontconfig.so\nleak:libdbus-1.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0"

headless=$(QX_HEADLESS=1 "$quorax" --frames "$frames" --step "$step" --seed 7 --checksum \
    --dump-frame "$tmp/headless.rgba" 2>&1) ||
    fail "headless run exited with $?: $headless"
echo "$headless"
grep -q "headless surface 640x960" <<<"$headless" || fail "headless run did not use the headless surface"
grep -q "Title: ready" <<<"$headless" || fail "headless run did not reach the title"
grep -q "AppDelegate: entered the background" <<<"$headless" || fail "ending did not run the background pass"
closed_audio "$headless" "the headless run"
headless_sum=$(sed -n 's/^frame checksum: //p' <<<"$headless")
[ -n "$headless_sum" ] && [ "$headless_sum" != "0000000000000000" ] || fail "headless run gave no checksum"
[ -d "$XDG_DATA_HOME/quorax" ] && [ -d "$XDG_CACHE_HOME/quorax" ] || fail "writable and caches folders missing"
[ -s "$XDG_CACHE_HOME/quorax/analytics.jsonl" ] || fail "the launch started no analytics log"

"$quorax" --frames nope >/dev/null 2>&1 && fail "a bad --frames value was accepted"
"$quorax" --step 0 >/dev/null 2>&1 && fail "a step of 0 was accepted"
"$quorax" --seed -1 >/dev/null 2>&1 && fail "a negative seed was accepted"

# A stop signal ends the endless run with the background pass and status 0.
QX_HEADLESS=1 "$quorax" >"$tmp/signal.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
    grep -q "Title: ready" "$tmp/signal.log" && break
    sleep 0.2
done
kill -TERM "$pid"
wait "$pid" || fail "the run stopped by SIGTERM exited with $?"
grep -q "Title: ready" "$tmp/signal.log" || fail "the endless run never reached the title"
grep -q "AppDelegate: entered the background" "$tmp/signal.log" || fail "SIGTERM did not run the background pass"
closed_audio "$(cat "$tmp/signal.log")" "the run stopped by SIGTERM"

# scripts/setup installs xvfb: without it the window path would go untested.
command -v xvfb-run >/dev/null || fail "xvfb-run not found (scripts/setup installs it)"
window=$(env -u QX_HEADLESS xvfb-run -a "$quorax" --frames "$frames" --step "$step" --seed 7 --checksum \
    --dump-frame "$tmp/window.rgba" --frame-log "$tmp/window-frames.log" 2>&1) ||
    fail "window run exited with $?: $window"
echo "$window"
grep -q "window surface 640x960" <<<"$window" || fail "window run did not open a 640x960 window"
grep -q "Title: ready" <<<"$window" || fail "window run did not reach the title"
closed_audio "$window" "the window run"
# The window showed the start-up picture before the first frame, and making the GL window on the picture's
# window (which hands the focus between the two) did not send the game to the background before its end.
read -r first_line second_line < <(head -2 "$tmp/window-frames.log" | awk '{ printf "%s ", $2 }')
[ "$first_line" = StartUpPicture ] && [ "$second_line" = CSplashScene ] ||
    fail "the window did not show the start-up picture before the splash: $(head -3 "$tmp/window-frames.log")"
[ "$(grep -c "entered the background" <<<"$window")" = 1 ] || fail "the window run went to the background early"
[ -s "$tmp/window.rgba" ] && [ "$(stat -c %s "$tmp/window.rgba")" = "$(stat -c %s "$tmp/headless.rgba")" ] ||
    fail "the window run's last frame is missing or of another size"
# Bytes that differ, and the largest difference (cmp lists them in octal).
read -r differing largest < <(cmp -l "$tmp/headless.rgba" "$tmp/window.rgba" | awk '
    function oct(s,  v, i) { v = 0; for (i = 1; i <= length(s); i++) v = v * 8 + substr(s, i, 1); return v }
    { d = oct($2) - oct($3); if (d < 0) d = -d; if (d > m) m = d; n++ }
    END { print n + 0, m + 0 }')
echo "window and headless frames: $differing bytes differ, by at most $largest"
[ "$largest" -le 2 ] && [ "$differing" -le 1000 ] || fail "window pixels differ from headless"
