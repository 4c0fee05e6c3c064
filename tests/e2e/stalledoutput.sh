#!/usr/bin/env bash
# Whole-program test of the game's standard output piped to a reader that never reads, as with a
# pager not scrolled or a terminal stopped by Ctrl+S, on a copy of data/: the pipe, made one page
# small and filled to its last byte once the game has started, takes none of help's answers typed in
# the console, and the game draws and answers on regardless, since nothing it does waits on that
# output. The cannon's flash count is then edited in the particle editor and left unsaved, and SIGTERM ends the
# game within its own limit of 10 s with SIGTERM's status, 143, the edit written to the recovery copy
# data/cannon.pt.recovered (its name printed into the full pipe, so the copy itself is looked at).
# Standard error is kept as the game's log. Screenshots: stalledoutput-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/stalledoutput-game.log"; SHOTS=stalledoutput-
PIPEHELD="${PIPEHELD:-$OUT/pipeheld}"
[ -x "$PIPEHELD" ] || fail "no pipeheld tool at $PIPEHELD (set PIPEHELD or build it there)"
private_data
cp data/cannon.pt original.pt

# The output: a named pipe the test holds open and never reads, its buffer one page
mkfifo "$PRIVATE/output" || fail "cannot make a named pipe"
exec {holder}<> "$PRIVATE/output"
read -r held size room <<< "$("$PIPEHELD" "$PRIVATE/output" 4096)"
[ "${room:-}" = 1 ] || fail "cannot make the pipe's buffer small"
# start_game runs "$GAME" with its output in $LOG: this runs the game in its place (the same process)
# with standard output into the pipe, standard error still in the log, and without the test's end
PROGRAM=$GAME
piped() { exec "$PROGRAM" > "$PRIVATE/output" {holder}<&-; }
GAME=piped
start_game
place_window
await drawn '[ "$(channel drawn 20 266 b)" -ge 90 ]' || fail "nothing drawn"
# Filled to its last byte once the game has started (a pipe counts its room in pages: one partly
# filled reports no room, and yet a writer that waits could still add to its page): it takes no more
read -r held size room <<< "$("$PIPEHELD" "$PRIVATE/output" fill)"
[ "$held" = "$size" ] && [ "$room" = 0 ] || fail "the pipe holds $held of its $size bytes once filled, room $room"

# The console over the top 400 rows; its newest line just above the input line (0..948, 355..377).
# help asked ten times, each answer more for the pipe
key grave
await console '[ "$(level console 20 20 900 200)" -lt "$(level drawn 20 20 900 200)" ]' || fail "the console did not open"
for asked in $(seq 10); do
	xdotool type --delay 30 "help"
	xdotool key Return
	drawn 2 || fail "no frames drawn after help was asked $asked times"
done

# Full, it still takes nothing: the console answers, each answer drawn
NEWEST="948 22 0 355"
for sum in 111111 222222 333333; do
	settled asked $NEWEST || fail "the console did not come to rest before $sum*7 with the pipe full"
	xdotool type --delay 30 "$sum*7"
	xdotool key Return
	await answered '[ "$(changed asked answered $NEWEST)" -gt 150 ]' ||
		fail "the console did not show $sum*7's answer with the pipe full: $(changed asked answered $NEWEST) pixels changed"
done
drawn 20 || fail "the game stopped drawing with its output full"
read -r held size room <<< "$("$PIPEHELD" "$PRIVATE/output")"
[ "$held" = "$size" ] || fail "the pipe holds $held of its $size bytes: something read it"

count_eight_from_console

# Ended within the program's own limit of 10 s, before its watchdog (which ends it with the same
# status): the copy is written by then, but the end would have waited on the output
signalled=${EPOCHREALTIME/./}
kill -s TERM "$game"
ended SIGTERM 12 143
took=$(( (${EPOCHREALTIME/./} - signalled) / 1000 ))
[ "$took" -lt 10000 ] || fail "SIGTERM ended the game after $took ms: its watchdog did, at 10 s"
echo "(SIGTERM ended the game after $took ms)"
copy=data/cannon.pt.recovered
[ -f "$copy" ] || fail "no recovery copy at $copy"
count=$(awk '/^[[:space:]]*count = / { print $3; exit }' "$copy")
[ "$count" = 8 ] || fail "the copy's flash count is $count, not 8"
cmp -s data/cannon.pt original.pt || fail "the recovery was written over data/cannon.pt"
grep -E "Sanitizer|runtime error" "$LOG" && fail "a sanitizer's report on standard error"
echo "stalled output test passed"
