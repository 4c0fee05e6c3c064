#!/usr/bin/env bash
# Whole-program test of the game's standard output piped to a reader that ends at once, as with
# "sail | head -c 1" or a pager quit, on a copy of data/: the reader takes the first byte and is gone,
# and the game runs on regardless. Its window shows; the console still shows what is printed after
# (help's answer), since it captures standard output whatever becomes of the pipe; "edit cannon.pt"
# opens the particle editor, and the cannon's flash count is edited and left unsaved. Ctrl+C (SIGINT)
# then ends it as it ends with a reader: the edit written to the recovery copy beside the file,
# data/cannon.pt.recovered (its name printed into the dead pipe, so the copy itself is looked at),
# never over the file, and the end SIGINT's own, 130. Standard error, where a sanitizer's report would
# go, is kept as the game's log. A game that a closed output ends dies as it starts, before its window.
# Screenshots: closedoutput-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/closedoutput-game.log"; SHOTS=closedoutput-
private_data
cp data/cannon.pt original.pt
# SIGINT reaches a job of the test's own as Ctrl+C reaches a program under a terminal (a script's
# background jobs ignore it)
set -m

# The reader: a named pipe, read for one byte and then closed
mkfifo "$PRIVATE/output" || fail "cannot make a named pipe"
head -c 1 < "$PRIVATE/output" > "$OUT/closedoutput-first" &
reader=$!
# start_game runs "$GAME" with its output in $LOG: this runs the game in its place (the same process)
# with standard output into the pipe, standard error still in the log
PROGRAM=$GAME
piped() { exec "$PROGRAM" > "$PRIVATE/output"; }
GAME=piped
start_game
place_window
deadline=$((SECONDS + DEADLINE))
while kill -0 "$reader" 2>/dev/null; do
	[ "$SECONDS" -lt "$deadline" ] || fail "the reader still read after $DEADLINE s"
	pause 0.1
done
[ "$(stat -c %s "$OUT/closedoutput-first")" = 1 ] || fail "the reader did not read the game's first byte"
await drawn '[ "$(channel drawn 20 266 b)" -ge 90 ]' || fail "nothing drawn"

# The console over the top 400 rows; its newest line just above the input line (0..948, 355..377)
key grave
await console '[ "$(level console 20 20 900 200)" -lt "$(level drawn 20 20 900 200)" ]' || fail "the console did not open"
NEWEST="948 22 0 355"
settled asked $NEWEST || fail "the console did not come to rest for shot asked"
xdotool type --delay 60 "help"
key Return
await answered '[ "$(changed asked answered $NEWEST)" -gt 300 ] && [ "$(bright answered $NEWEST)" -gt 250 ]' ||
	fail "the console did not show help's answer: $(changed asked answered $NEWEST) pixels changed, $(bright answered $NEWEST) bright"

count_eight_from_console

kill -s INT "$game"
ended SIGINT "" 130
copy=data/cannon.pt.recovered
[ -f "$copy" ] || fail "no recovery copy at $copy"
count=$(awk '/^[[:space:]]*count = / { print $3; exit }' "$copy")
[ "$count" = 8 ] || fail "the copy's flash count is $count, not 8"
cmp -s data/cannon.pt original.pt || fail "the recovery was written over data/cannon.pt"
extra=$(diff <(cd "$REPOSITORY/data" && find . | sort) <(cd data && find . | sort) | grep '^[<>]')
[ "$extra" = "> ./cannon.pt.recovered" ] || fail "data/ changed otherwise: $extra"
grep -E "Sanitizer|runtime error" "$LOG" && fail "a sanitizer's report on standard error"
echo "closed output test passed"
