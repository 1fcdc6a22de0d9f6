#!/bin/bash
# The soak script over stand-in games (no display, a few seconds): how it names each way a start ends, that a
# failed start keeps its log, and that a save it cannot copy stops it or marks the start as not run, never clean.
set -u
soak="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$tmp/save"
echo "a save" >"$tmp/save/save.dat"

# Start N (its data folder is OUT/N/data) ends the Nth way.
cat >"$tmp/game" <<'GAME'
#!/bin/bash
[ -f "$XDG_DATA_HOME/quorax/save.dat" ] || { echo "no copy of the save"; exit 3; }
case "$XDG_DATA_HOME" in
*/1/data) echo "clean" ;;
*/2/data) echo "ignores the stop"; trap '' TERM; sleep 60 ;;
*/3/data) echo "ends on the stop"; sleep 60 ;;
*/4/data) echo "killed at once"; kill -KILL $$ ;;
*/5/data) echo "a fault"; exit 3 ;;
esac
GAME
chmod +x "$tmp/game"

# A cp that fails on any argument matching QX_FAIL_CP (a pattern); the real one otherwise.
mkdir "$tmp/bin"
cat >"$tmp/bin/cp" <<'CP'
#!/bin/bash
for argument in "$@"; do
    [[ "$argument" == $QX_FAIL_CP ]] && { echo "cp: cannot open '$argument' for reading: Input/output error" >&2; exit 1; }
done
exec /bin/cp "$@"
CP
chmod +x "$tmp/bin/cp"

# --- every way a start ends, in one run ---
# The limit tells the starts that end by themselves from the hung ones: far more than a start of the
# stand-in takes however loaded the machine.
output=$(bash "$soak" -n 5 -j 5 -t 10 -k 1 -g "$tmp/game" -s "$tmp/save" -o "$tmp/ends" 2>&1)
status=$?
echo "$output"
[ "$status" = 1 ] || fail "a run with failed starts exited with $status"
expected=(
    "soak: 4 of 5 starts failed (2 of them hung):"
    "  start 2: hung: still running at 10 s, ignored the stop and was killed (status 137), log $tmp/ends/2/log: ignores the stop"
    "  start 3: hung: still running at 10 s, ended on the stop (status 124), log $tmp/ends/3/log: ends on the stop"
    "  start 5: ended with status 3, log $tmp/ends/5/log: a fault"
)
for line in "${expected[@]}"; do
    grep -qxF -- "$line" <<<"$output" || fail "no line: $line"
done
# Killed well before the stop: not hung.
grep -qx "  start 4: killed by signal 9 after [0-9.]* s (status 137), log $tmp/ends/4/log: killed at once" \
    <<<"$output" || fail "the start killed at once is not named so"
[ ! -e "$tmp/ends/1" ] || fail "the clean start's folder stayed"
for start in 2 3 4 5; do
    [ -s "$tmp/ends/$start/log" ] || fail "start $start's log is gone"
done

# --- a save folder that cannot be copied: nothing runs ---
output=$(QX_FAIL_CP="$tmp/save*" PATH="$tmp/bin:$PATH" bash "$soak" -n 2 -g "$tmp/game" -s "$tmp/save" \
    -o "$tmp/nosave" 2>&1)
status=$?
echo "$output"
[ "$status" = 2 ] || fail "a save that cannot be copied exited with $status"
grep -qF "soak: cannot copy the save folder $tmp/save, no start run: cp: cannot open '$tmp/save/.' for reading" \
    <<<"$output" || fail "the save's copy failed without saying so"
[ ! -s "$tmp/nosave/results" ] || fail "starts ran without their save"
if [ "$(id -u)" != 0 ]; then
    # Root reads every file; elsewhere a real unreadable file stops it too.
    chmod 000 "$tmp/save/save.dat"
    bash "$soak" -n 1 -g "$tmp/game" -s "$tmp/save" -o "$tmp/unreadable" >/dev/null 2>&1
    status=$?
    chmod 644 "$tmp/save/save.dat"
    [ "$status" = 2 ] || fail "an unreadable save exited with $status"
fi

# --- one start's copy fails: it is not run and not clean, and the run is the script's failure ---
output=$(QX_FAIL_CP="$tmp/onecopy/2/*" PATH="$tmp/bin:$PATH" bash "$soak" -n 2 -g "$tmp/game" -s "$tmp/save" \
    -o "$tmp/onecopy" 2>&1)
status=$?
echo "$output"
[ "$status" = 2 ] || fail "a start the script could not set up exited with $status"
grep -qxF "soak: 0 of 2 starts failed (0 of them hung), 1 were not run: the script could not set them up:" \
    <<<"$output" || fail "the start that was not run is not counted as such"
grep -qF "  start 2: not run, the script could not set it up: cp: cannot open" <<<"$output" ||
    fail "the start that was not run is not named"
echo "PASS"
