#!/bin/bash
# The game's window on two monitors (Xorg with the dummy driver, whose outputs xrandr lays out; openbox): a
# 1366x768 primary right of a 1920x1080 one and lower, neither at the other's origin. The window opens on
# the monitor under the pointer, fitted to it; moved to the other monitor, resized and quit, it opens there
# at the place and size left, wherever the pointer is; with that monitor gone, on the one left, fitted to it;
# with nothing remembered, on the monitor under the pointer.
set -u
quorax="$1"
source "$(dirname "$0")/window_lib.sh"
command -v Xorg >/dev/null && [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    fail "Xorg's dummy driver not found (scripts/setup installs xserver-xorg-video-dummy)"
command -v xrandr >/dev/null || fail "xrandr not found (scripts/setup installs it)"

cat >"$tmp/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4096 2048
    EndSubSection
EndSection
CONF
exec 5>"$tmp/displayfd"
Xorg -config "$tmp/xorg.conf" -logfile "$tmp/xorg.log" -displayfd 5 -noreset -nolisten tcp \
    >"$tmp/xorg.out" 2>&1 &
xorg=$!
pids+=("$xorg")
display_pids=("$xorg")
exec 5>&-
# Xorg needs the rights of a display server (root, or a console of its own): where it has none it ends.
wait_for bash -c "test -s '$tmp/displayfd' || ! kill -0 $xorg 2>/dev/null"
[ -s "$tmp/displayfd" ] ||
    skip "Xorg with the dummy driver cannot start here (it needs root or a console): $(grep -h 'EE\|Fatal' "$tmp/xorg.out" "$tmp/xorg.log" 2>/dev/null | head -n 5)"
export DISPLAY=":$(head -n1 "$tmp/displayfd")"
wait_for xwininfo -root >/dev/null 2>&1 || fail "Xorg does not answer"
# DUMMY1: a 1366x768 laptop, primary, at (1920, 312); DUMMY0: a 1920x1080 monitor at the origin, left of it.
xrandr --newmode laptop 85.25 1366 1440 1576 1784 768 771 781 798 -hsync +vsync &&
    xrandr --addmode DUMMY1 laptop && xrandr --addmode DUMMY0 1920x1080 &&
    xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --output DUMMY1 --mode laptop --pos 1920x312 --primary ||
    fail "xrandr could not lay out two monitors: $(xrandr 2>&1)"
xrandr --listmonitors
start_openbox

laptop=(1920 312 1366 768)
monitor=(0 0 1920 1080)
on() { local -n box=$1; inside "${box[@]}"; }

echo "== under the pointer, on the laptop"
xdotool mousemove 2600 700
start_game
geometry
echo "window ${w}x${h} at ${x},${y}"
on laptop || fail "the window ${w}x${h} at ${x},${y} (frame at ${fx},${fy}) is not on the laptop under the pointer"
two_by_three || fail "the window ${w}x${h} is not 2:3"
grep "SdlGLSurface: display" "$tmp/game.log"
echo "== moved to the monitor and resized there"
xdotool windowmove "$window" 300 60
wait_for on monitor || fail "the window did not move to the monitor (${x},${y})"
xdotool windowsize "$window" 640 960
wait_for size_is 640 960 || fail "the window did not take 640x960 (${w}x${h})"
geometry
left_x=$x left_y=$y
echo "left at ${left_x},${left_y}"
quit_game

echo "== back where it was left, the pointer on the laptop"
start_game
geometry
echo "window ${w}x${h} at ${x},${y}"
size_is 640 960 || fail "the window opened at ${w}x${h}, not the 640x960 left"
[ "$x" = "$left_x" ] && [ "$y" = "$left_y" ] || fail "the window opened at ${x},${y}, not at ${left_x},${left_y}"
quit_game

echo "== the monitor gone: on the laptop, fitted to it"
xrandr --output DUMMY0 --off || fail "xrandr could not turn the monitor off"
wait_for bash -c 'xrandr --listmonitors | grep -q "Monitors: 1"' || fail "the monitor stayed"
# xrandr moves what is left to the origin, where the place left may now lie.
read -r lx ly < <(xrandr --listmonitors | sed -n 's/.*DUMMY1 [0-9]*\/[0-9]*x[0-9]*\/[0-9]*+\([0-9]*\)+\([0-9]*\).*/\1 \2/p')
[ -n "$lx" ] || fail "the laptop is not listed: $(xrandr --listmonitors)"
laptop=("$lx" "$ly" 1366 768)
echo "the laptop now at ${lx},${ly}"
start_game
geometry
echo "window ${w}x${h} at ${x},${y}"
on laptop || fail "with the monitor gone the window ${w}x${h} at ${x},${y} is not on the laptop"
two_by_three || fail "the window ${w}x${h} is not 2:3"
quit_game

echo "== nothing remembered: the monitor under the pointer"
xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --output DUMMY1 --pos 1920x312 ||
    fail "xrandr could not turn the monitor on"
wait_for bash -c 'xrandr --listmonitors | grep -q "Monitors: 2"' || fail "the monitor did not come back"
rm -rf "$XDG_DATA_HOME"
xdotool mousemove 900 500
start_game
geometry
echo "window ${w}x${h} at ${x},${y}"
on monitor || fail "the window ${w}x${h} at ${x},${y} is not on the monitor under the pointer"
size_is 640 960 || fail "the window opened at ${w}x${h}, not 640x960, which fits the monitor"
quit_game
stop_display
echo "the window opens on the monitor it was left on, else under the pointer"
