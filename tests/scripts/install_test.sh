#!/bin/bash
# Installs the build as `make install` does, into a scratch DESTDIR, and checks it as a desktop and a player
# meet it: the desktop entry and the metainfo pass their validators, every icon is the size its folder names,
# the manual page reads without warnings, and the program, its whole installed tree moved to another place,
# run from a third folder with no access to the build's resources, draws the same frame as the build's program.
# Then the uninstall takes away every file the install put there, and nothing of another program beside them.
set -u
build=$1 uninstall=$2 app_id=$3 version=$4 bindir=$5 datadir=$6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# fontconfig (the labels' font lookup) and libdbus (reached through SDL) keep one-time buffers they never free.
printf 'leak:libfontconfig.so\nleak:libdbus-1.so\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0"
# Nothing listens there: the sign-in fails and the game goes on.
export QX_SETTING_GameServerURL="https://127.0.0.1:9" QX_SETTING_ConfigHostURL="http://127.0.0.1:9"
unset QX_RESOURCE_ROOT QX_SETTINGS_FILE

stage=$tmp/stage
# Not /usr, where the font's link is relative and so leads nowhere inside the scratch folder.
prefix=/opt/quorax
# Another program's files in folders the install shares: the uninstall must leave them.
mkdir -p "$stage$prefix/share/applications" "$stage$prefix/share/games"
touch "$stage$prefix/share/applications/other.desktop" "$stage$prefix/share/games/other"
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    fail "install failed: $(cat "$tmp/install.log")"
root=$stage$prefix
[ -x "$root/$bindir/quorax" ] || fail "no program in $bindir"
[ -n "$(ls -A "$root/$datadir" 2>/dev/null)" ] || fail "no resources in $datadir"
[ -e "$root/$datadir/PixelMplus10-Regular.ttf" ] || fail "the text font's link leads nowhere"

desktop=$root/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
grep -qx "Exec=$prefix/$bindir/quorax" "$desktop" || fail "the entry does not start $prefix/$bindir/quorax"
metainfo=$root/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused $metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

for size in 16 32 48 64 128 256 512; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

man=$root/share/man/man6/quorax.6.gz
gzip -t "$man" || fail "the manual page is no gzip file"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
[ -f "$root/share/doc/quorax/copyright" ] || fail "no copyright file"

[ "$("$root/$bindir/quorax" --version)" = "quorax $version" ] || fail "--version does not say $version"

# Moved as a whole, and run from elsewhere: only its own path leads it to its resources.
mv "$root" "$tmp/moved"
mkdir -p "$tmp/elsewhere"
run() {
    (cd "$tmp/elsewhere" && XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" HOME="$tmp/home" \
        "$1" --headless --frames 300 --step 0.016 --seed 7 --checksum 2>&1)
}
installed=$(run "$tmp/moved/$bindir/quorax") || fail "the installed program exited with $?: $installed"
built=$(run "$build/shell/quorax") || fail "the build's program exited with $?: $built"
installed_sum=$(sed -n 's/^frame checksum: //p' <<<"$installed")
built_sum=$(sed -n 's/^frame checksum: //p' <<<"$built")
echo "installed: $installed_sum, built: $built_sum"
[ -n "$built_sum" ] && [ "$built_sum" != "0000000000000000" ] || fail "the build's program gave no checksum"
[ "$installed_sum" = "$built_sum" ] || fail "the installed program drew $installed_sum, the build's $built_sum: $installed"
[ -d "$tmp/data/quorax" ] || fail "no save folder under XDG_DATA_HOME"

mv "$tmp/moved" "$root"
cmake -DQX_BUILD="$build" -DQX_PREFIX="$prefix" -DQX_DESTDIR="$stage" -P "$uninstall" >"$tmp/uninstall.log" 2>&1 ||
    fail "uninstall failed: $(cat "$tmp/uninstall.log")"
left=$(cd "$root" && find . ! -type d | sort | tr '\n' ' ')
[ "$left" = "./share/applications/other.desktop ./share/games/other " ] || fail "the uninstall left files: $left"
# Only the prefix's own folders stay (there before an install into a real prefix), and those still in use.
folders=$(cd "$root" && find . -mindepth 1 -type d | sort | tr '\n' ' ')
[ "$folders" = "./$bindir ./share ./share/applications ./share/games ./share/man " ] ||
    fail "the uninstall left folders: $folders"
echo "installed, checked, ran and removed"
