#!/bin/bash
# Whether a linked program carries the hardening of Debian's packages, as its ELF headers and imports show it:
#   hardening_check.sh PROGRAM [READELF]
# PIE (a shared-object type marked PIE), RELRO with BIND_NOW, the stack protector (__stack_chk_fail
# imported) and fortified libc calls (some __*_chk imported). Prints what is missing; fails if anything is.
set -u
program=$1 readelf=${2:-readelf}
[ -f "$program" ] || { echo "no program $program"; exit 1; }
headers=$("$readelf" -W --file-header --program-headers --dynamic "$program") || exit 1
imports=$("$readelf" -W --dyn-syms "$program" | awk '$7 == "UND" {sub(/@.*/, "", $8); print $8}') || exit 1
missing=()
grep -q 'Type: *DYN' <<<"$headers" && grep -q 'FLAGS_1.*PIE' <<<"$headers" || missing+=("PIE")
grep -q 'GNU_RELRO' <<<"$headers" || missing+=("RELRO")
grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$headers" || missing+=("BIND_NOW")
grep -qx '__stack_chk_fail' <<<"$imports" || missing+=("stack protector (no __stack_chk_fail)")
grep -v '^__stack_chk_fail$' <<<"$imports" | grep -Eqx '__[a-z0-9_]+_chk' ||
    missing+=("fortified calls (no __*_chk)")
if [ ${#missing[@]} -gt 0 ]; then
    printf '%s lacks: %s\n' "$program" "$(IFS=,; echo "${missing[*]}")"
    exit 1
fi
echo "$program: PIE, RELRO, BIND_NOW, stack protector, fortified calls"
