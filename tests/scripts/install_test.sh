#!/bin/bash
# Installs the build as `make install` does, into a scratch DESTDIR at a prefix with a space and the other
# characters a desktop entry must quote, and checks it as a desktop and a player meet it: the desktop entry and
# the metainfo pass their validators, the entry's Exec, read as a launcher reads it, names the program, every
# icon is the size its folder names, the manual page reads without warnings, and the program, its whole
# installed tree moved to another place, run from a third folder with no access to the build's resources (and
# once by its name on PATH with /proc hidden), draws the build program's frame. Then an install over an older
# one, whose record names a file today's rules do not, and the uninstall from that record: it takes away every
# file the installs put there and the folders they made, and nothing of another program's, nor a shared folder
# that was there before, empty or not.
set -u
build=$1 uninstall=$2 app_id=$3 version=$4 bindir=$5 datadir=$6 checksum=$7
here=$(cd "$(dirname "$0")" && pwd)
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
prefix="/opt/Quorax Games/it's 100% \"fun\" & \$5"
root=$stage$prefix
# Another program's files in folders the install shares, and shared folders that are empty: the uninstall must
# leave them all.
shared="share share/applications share/games share/man share/man/man6 share/icons share/icons/hicolor"
for folder in $shared; do mkdir -p "$root/$folder"; done
touch "$root/share/applications/other.desktop" "$root/share/games/other"
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    fail "install failed: $(cat "$tmp/install.log")"
[ -x "$root/$bindir/quorax" ] || fail "no program in $bindir"
[ -n "$(ls -A "$root/$datadir" 2>/dev/null)" ] || fail "no resources in $datadir"
[ -e "$root/$datadir/PixelMplus10-Regular.ttf" ] || fail "the text font's link leads nowhere"

desktop=$root/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
launched=$(python3 "$here/desktop_exec.py" "$desktop") || fail "a launcher cannot read the entry's Exec: $launched"
[ "$launched" = "$prefix/$bindir/quorax" ] || fail "the entry starts [$launched], not [$prefix/$bindir/quorax]"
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
[ "$built_sum" = "$checksum" ] || fail "the build's program drew $built_sum, not $checksum: $built"
[ "$installed_sum" = "$built_sum" ] || fail "the installed program drew $installed_sum, the build's $built_sum: $installed"
[ -d "$tmp/data/quorax" ] || fail "no save folder under XDG_DATA_HOME"

# Where /proc cannot be read (some sandboxes), the name it was started by leads it to its resources: here a
# bare name found on PATH. Needs a mount namespace of its own, which not every machine grants, and a program
# without the sanitizers, whose runtime reads its options and threads from /proc.
if readelf -Ws "$tmp/moved/$bindir/quorax" | grep -q '__asan_init'; then
    echo "a sanitized program: the run with /proc hidden is skipped"
elif unshare --mount --map-root-user true 2>/dev/null; then
    hidden=$(cd "$tmp/elsewhere" && XDG_DATA_HOME="$tmp/data2" XDG_CACHE_HOME="$tmp/cache" HOME="$tmp/home" \
        PATH="$tmp/moved/$bindir:$PATH" unshare --mount --map-root-user bash -c '
            mount -t tmpfs none /proc || exit 99
            [ ! -e /proc/self/exe ] || exit 98
            exec quorax --headless --frames 300 --step 0.016 --seed 7 --checksum' 2>&1) ||
        fail "the installed program with /proc hidden exited with $?: $hidden"
    hidden_sum=$(sed -n 's/^frame checksum: //p' <<<"$hidden")
    [ "$hidden_sum" = "$built_sum" ] || fail "with /proc hidden the program drew [$hidden_sum]: $hidden"
    echo "with /proc hidden: $hidden_sum"
else
    echo "no mount namespace here: the run with /proc hidden is skipped"
fi
mv "$tmp/moved" "$root"

record=$root/share/quorax/install-record
[ -f "$record" ] || fail "the install left no record"
grep -qx "file $bindir/quorax" "$record" || fail "the record does not name the program: $(cat "$record")"
grep -qx "folder share/icons/hicolor" "$record" && fail "the record claims share/icons/hicolor, there before it"
# An older release's install: a file of its own that today's rules do not name, in its record. Today's install
# over it keeps that in the record; the uninstall, which needs no build folder, takes it away.
mkdir -p "$root/share/games/quorax/retired"
touch "$root/share/games/quorax/retired/old.png"
printf 'file share/games/quorax/retired/old.png\nfolder share/games/quorax/retired\n' >>"$record"
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    fail "the install over the older one failed: $(cat "$tmp/install.log")"
grep -qx "file share/games/quorax/retired/old.png" "$record" || fail "the install over it forgot the older file"
cp "$uninstall" "$tmp/Uninstall.cmake"
(cd "$tmp/elsewhere" && cmake -DQX_PREFIX="$prefix" -DQX_DESTDIR="$stage" -P "$tmp/Uninstall.cmake") \
    >"$tmp/uninstall.log" 2>&1 || fail "uninstall failed: $(cat "$tmp/uninstall.log")"
left=$(cd "$root" && find . ! -type d | sort | tr '\n' ' ')
[ "$left" = "./share/applications/other.desktop ./share/games/other " ] || fail "the uninstall left files: $left"
# Only the folders that were there before stay, the empty ones too.
folders=$(cd "$root" && find . -mindepth 1 -type d | sort | tr '\n' ' ')
expected=$(for folder in $shared; do echo "./$folder"; done | sort | tr '\n' ' ')
[ "$folders" = "$expected" ] || fail "the uninstall left folders [$folders], not [$expected]"

# Into a prefix that was not there: the uninstall takes the prefix's folder away too.
DESTDIR=$tmp/fresh cmake --install "$build" --prefix /opt/quorax >"$tmp/install.log" 2>&1 ||
    fail "the install into a new prefix failed: $(cat "$tmp/install.log")"
cmake -DQX_PREFIX=/opt/quorax -DQX_DESTDIR="$tmp/fresh" -P "$tmp/Uninstall.cmake" >"$tmp/uninstall.log" 2>&1 ||
    fail "uninstall from the new prefix failed: $(cat "$tmp/uninstall.log")"
[ ! -e "$tmp/fresh/opt/quorax" ] || fail "the uninstall left $(cd "$tmp/fresh" && find opt | head)"
echo "installed, checked, ran and removed"
