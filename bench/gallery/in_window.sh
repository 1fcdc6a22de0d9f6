#!/bin/bash
# Runs a program built on the tests' app (bench_gallery) with its frames presented in a 640x960 window:
# Xvfb with the openbox window manager, QX_TEST_WINDOW=1, llvmpipe without threads as the game runs it.
# The program may be pinned (QX_CPU=<core>); the X server then stays off that core.
#
#   QX_CPU=3 bench/gallery/in_window.sh build/gallery/bench/bench_gallery --gtest_filter='*title*'
set -u
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$tool not found (scripts/setup installs it)" >&2; exit 1; }
done
tmp=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null; rm -rf "$tmp"' EXIT
pin=()
others=()
if [ -n "${QX_CPU:-}" ]; then
    pin=(taskset -c "$QX_CPU")
    rest=$(seq -s, 0 $(($(nproc) - 1)) | sed "s/\b$QX_CPU\b,\?//; s/,$//")
    [ -n "$rest" ] && others=(taskset -c "$rest")
fi
exec 5>"$tmp/displayfd"
"${others[@]}" Xvfb -displayfd 5 -noreset -screen 0 1280x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
exec 5>&-
for _ in $(seq 100); do [ -s "$tmp/displayfd" ] && break; sleep 0.1; done
[ -s "$tmp/displayfd" ] || { echo "Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/displayfd")" XDG_RUNTIME_DIR="$tmp"
"${others[@]}" openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
QX_TEST_WINDOW=1 LP_NUM_THREADS=0 "${pin[@]}" "$@"
