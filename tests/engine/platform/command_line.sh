#!/bin/bash
# The program's options: --help lists every option of the manual page with the same value names; each
# option that takes a value, given last, says that it lacks it; values it does not take are refused with the
# usage and status 2. None of these runs opens a window or writes anything.
set -u
quorax="$1"
manual="$2"

fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
unset DISPLAY WAYLAND_DISPLAY

# The manual's options, one "NAME VALUE" line each (VALUE empty for none; "-h, --help" and
# "--window WIDTHxHEIGHT" joined as the help writes them), from its .TP entries.
manual_options() {
    awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH/ { on = 0 } on && prev == ".TP" { print } { prev = $0 }' "$manual" |
        sed -e 's/\\-/-/g' -e 's/^\.[A-Z]* //' -e 's/"//g' -e 's/  */ /g' -e 's/ $//' -e 's/ , /, /' -e 's/ x /x/'
}
[ -n "$(manual_options)" ] || fail "no options found in $manual"

"$quorax" --help >"$tmp/help" 2>"$tmp/help.err"
status=$?
[ "$status" = 0 ] || fail "--help ended with $status: $(cat "$tmp/help.err")"
count=0
while read -r entry; do
    grep -qF -- "  $entry " "$tmp/help" || fail "--help does not list '$entry' as the manual does: $(cat "$tmp/help")"
    count=$((count + 1))
done < <(manual_options)
# And nothing the manual lacks.
listed=$(grep -c '^  -' "$tmp/help")
[ "$listed" = "$count" ] || fail "--help lists $listed options, the manual $count"
echo "--help lists the manual's $count options"

# Each option that takes a value, given as the last argument.
while read -r name value; do
    [ -n "$value" ] && [ "${name%,}" = "$name" ] || continue
    "$quorax" --headless "$name" >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 2 ] || fail "$name with no value ended with $status"
    grep -qF -- "$name lacks its value" "$tmp/err" || fail "$name with no value said: $(cat "$tmp/err")"
    grep -q "^usage:" "$tmp/err" || fail "$name with no value printed no usage"
done < <(manual_options)

# Values refused: "ARGUMENTS|what stderr says".
while IFS='|' read -r arguments said; do
    # shellcheck disable=SC2086
    "$quorax" --headless $arguments >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" = 2 ] || fail "'$arguments' ended with $status"
    grep -qF -- "$said" "$tmp/err" || fail "'$arguments' said: $(cat "$tmp/err")"
done <<'EOF'
--window 0x960|--window needs a size such as 640x960
--window 640|--window needs a size such as 640x960
--window 640x960x2|--window needs a size such as 640x960
--window 20000x960|--window needs a size such as 640x960
--frames -1|--frames needs a whole number of frames
--frames 1e3|--frames needs a whole number of frames
--step 0|--step needs seconds above 0, at most 1
--seed -1|--seed needs a whole number from 0 to 4294967295
--stats 0.1|--stats needs seconds from 0.5 to 3600
--windowed|unknown argument '--windowed'
--frames 5 --window|--window lacks its value
EOF
[ ! -e "$tmp/data" ] || fail "a refused start wrote $(find "$tmp/data")"
echo "the options are listed and checked"
