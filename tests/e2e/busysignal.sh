#!/usr/bin/env bash
# Whole-program test of an end signal while a console line runs, on a copy of data/: the cannon's
# flash count is made 8 in the particle editor and left unsaved, and the console is given a line that
# would run for hours (a function calling itself eight times a step, twelve deep).
# First the line runs alone: the console stops it after 3 seconds, saying so, and the game draws on,
# the stop line in the console (shot "stopped"). Then it runs again and ENDING (TERM when not set,
# or INT, as Ctrl+C sends it) comes while it runs: the line stops at its next step, saying the program
# is ending, and the program writes the recovery copy data/cannon.pt.recovered and ends with the
# signal's own status (143, 130) within its own limit of 10 s. That end is told from the others by
# what is printed: not the console's stop after 3 seconds (the signal waiting for it), nor the
# watchdog's "did not end" line (the signal waiting for nothing).
# The line begins with a call of a name that is no function, whose error line shows that it runs.
# Should the signal reach a game slow enough to have stopped the line by its time bound first, the
# run proves nothing either way and is made again, up to three times.
# Screenshots: busysignal-ENDING-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
ENDING=${ENDING:-TERM}

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/busysignal-$ENDING-game.log"; SHOTS=busysignal-$ENDING-
case $ENDING in
TERM) status=143 ;;
INT) status=130 ;;
*) fail "no such ending to test: $ENDING" ;;
esac
private_data
cp data/cannon.pt original.pt
# SIGINT reaches a job of the test's own as Ctrl+C reaches a program under a terminal
set -m

DEFINE='f = function(n) { return n > 0 ? f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1) : 0 }'
LONG='r = running() + f(12)'
RUNNING='^Error: running is not a function$'
LATE='^Error: Line stopped after 3 seconds$'
STOPPED='^Warning: Line stopped: the program is ending$'
SAID="^Ending on SIG$ENDING\$"
# The console over the top 400 rows; its newest line just above the input line (0..948, 355..377)
NEWEST="948 22 0 355"

# attempt: 0 once the signal ended the line and the program as it should, 2 when the line had been
# stopped by its time bound before the signal came; fails otherwise
attempt() {
	rm -f data/cannon.pt.recovered
	start_game
	place_window
	await drawn '[ "$(channel drawn 20 266 b)" -ge 90 ]' || fail "nothing drawn"
	key grave
	await console '[ "$(level console 20 20 900 200)" -lt "$(level drawn 20 20 900 200)" ]' || fail "the console did not open"
	count_eight_from_console

	key grave
	xdotool type --delay 30 "$DEFINE"
	key Return
	printed '^Set f  to function\(n\)$' || fail "the console did not take the function"
	# Alone, the line is stopped by its time bound, and the game draws on with the stop line shown
	settled asked $NEWEST || fail "the console did not come to rest before the long line"
	xdotool type --delay 30 "$LONG"
	xdotool key Return
	printed "$RUNNING" || fail "the long line did not start"
	printed "$LATE" || fail "the long line was not stopped by its time bound"
	drawn 10 || fail "the game drew no more after the long line was stopped"
	await stopped '[ "$(changed asked stopped $NEWEST)" -gt 150 ]' ||
		fail "the console did not show the stop line: $(changed asked stopped $NEWEST) pixels changed"

	# Again, and the signal while it runs
	local before
	before=$(wc -l < "$LOG")
	focus
	xdotool key Up
	xdotool key Return
	printed "$RUNNING" "" 2 || fail "the long line did not start again"
	local signalled=${EPOCHREALTIME/./}
	kill -s "$ENDING" "$game"
	ended "SIG$ENDING" "" "$status"
	local took=$(( (${EPOCHREALTIME/./} - signalled) / 1000 ))
	local after
	after=$(tail -n +"$((before + 1))" "$LOG")
	grep -q "did not end within its time" <<< "$after" && fail "SIG$ENDING: the watchdog ended the program, after $took ms"
	[ "$took" -lt 10000 ] || fail "SIG$ENDING ended the game after $took ms"
	echo "(SIG$ENDING ended the game after $took ms)"
	grep -qE "$SAID" <<< "$after" || fail "SIG$ENDING: the program did not say why it ended"
	[ -f data/cannon.pt.recovered ] || fail "SIG$ENDING: no recovery copy at data/cannon.pt.recovered"
	[ "$(awk '/^[[:space:]]*count = / { print $3; exit }' data/cannon.pt.recovered)" = 8 ] ||
		fail "SIG$ENDING: the copy's flash count is not 8"
	cmp -s data/cannon.pt original.pt || fail "SIG$ENDING: the recovery was written over data/cannon.pt"
	# What came between the line's start and the end says which end it was
	local order
	order=$(grep -nE -e "$LATE|$STOPPED|$SAID" <<< "$after" | cut -d: -f2- | tr '\n' '|')
	case $order in
	"${STOPPED//[\^\$]/}|${SAID//[\^\$]/}|") return 0 ;;
	"${LATE//[\^\$]/}|${SAID//[\^\$]/}|")
		echo "(the line was stopped by its time bound before the end, which came $took ms after SIG$ENDING: the signal came late, or waited for it)"
		return 2 ;;
	*) fail "SIG$ENDING: printed between the line's start and the end: $order" ;;
	esac
}

for try in 1 2 3; do
	attempt && break
	[ "$try" -lt 3 ] || fail "SIG$ENDING waited for the console's time bound each time: the line did not stop for it"
done
grep -E "Sanitizer|runtime error" "$LOG" && fail "a sanitizer's report"
echo "busy signal $ENDING test passed"
