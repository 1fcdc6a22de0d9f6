#!/usr/bin/env bash
# Compares two screen galleries pixel for pixel: for each screen "same", or how many pixels differ and the
# largest difference of a channel (0 to 255). The gallery draws the same bytes on every run, so a renderer
# change that should draw nothing new shows here as every screen "same".
#
#   scripts/compare_screens.sh A B
#
#   A, B  a gallery folder (the PNGs of `make screens`, build/screens), or a source tree whose gallery is
#         rendered first (`make screens` in it, JOBS passed on) and then read from its build/screens
#
# Each gallery's source comes first: the commit `make screens` drew it from, and whether the tree had
# uncommitted changes then. A screen found in one gallery only is listed as such. Exits 0 when every screen
# is the same, 1 when any differs or is missing from one side, 2 on bad arguments or a gallery that could not
# be rendered.
set -u

usage() {
    sed -n '2,14p' "$0" >&2
    exit 2
}
[ $# -eq 2 ] || usage
for tool in compare cmp; do
    if ! command -v "$tool" >/dev/null; then
        echo "compare_screens: $tool is missing (scripts/setup installs it)" >&2
        exit 2
    fi
done

# The gallery folder of an argument, rendering it first when the argument is a source tree.
gallery() {
    local where="$1"
    if [ -f "$where/Makefile" ] && grep -q '^screens:' "$where/Makefile"; then
        echo "compare_screens: rendering the gallery of $where" >&2
        # The screen checks may fail on a changed renderer: the pictures are still kept, and compared.
        mkdir -p "$where/build"
        make -C "$where" screens >"$where/build/screens.log" 2>&1 ||
            echo "compare_screens: $where: make screens failed (see $where/build/screens.log)" >&2
        where="$where/build/screens"
    fi
    if ! compgen -G "$where/*.png" >/dev/null; then
        echo "compare_screens: no screens in $where" >&2
        exit 2
    fi
    (cd "$where" && pwd)
}
a="$(gallery "$1")" || exit 2
b="$(gallery "$2")" || exit 2

# The source each gallery was drawn from, as `make screens` recorded it.
for side in "$a" "$b"; do
    echo "$side: drawn from $(cat "$side/SOURCE" 2>/dev/null || echo 'an unrecorded source')"
done

differing=0
names=$( (cd "$a" && ls -- *.png; cd "$b" && ls -- *.png) | sort -u)
for png in $names; do
    name="${png%.png}"
    if [ ! -f "$a/$png" ] || [ ! -f "$b/$png" ]; then
        echo "$name: only in $([ -f "$a/$png" ] && echo "$a" || echo "$b")"
        differing=$((differing + 1))
        continue
    fi
    if cmp -s "$a/$png" "$b/$png"; then
        echo "$name: same"
        continue
    fi
    # AE counts the pixels that differ at all; PAE gives the largest channel difference, 0 to 1 in brackets.
    pixels=$(compare -metric AE "$a/$png" "$b/$png" null: 2>&1)
    peak=$(compare -metric PAE "$a/$png" "$b/$png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
    if ! [[ "$pixels" =~ ^[0-9]+$ ]] || [ -z "$peak" ]; then
        echo "$name: cannot be compared: $pixels"
        differing=$((differing + 1))
        continue
    fi
    if [ "$pixels" = 0 ]; then
        # The files differ, the pixels do not (another encoding of the same picture).
        echo "$name: same"
        continue
    fi
    echo "$name: $pixels pixels differ, largest channel difference $(awk -v p="$peak" 'BEGIN { printf "%d", p * 255 + 0.5 }')"
    differing=$((differing + 1))
done
total=$(echo "$names" | wc -w)
echo "compare_screens: $((total - differing)) of $total screens the same"
[ "$differing" = 0 ]
