#!/usr/bin/env bash
# Whole-program test of the game's standard output piped to a reader that is slow but goes on
# reading, as a terminal over a slow link or "sail | ssh host 'cat > log'" is: 4 KiB every 150 ms (the
# slowread tool), on a copy of data/. A burst of 450 kB is printed from the console, then the game
# ends, once by its window's close button (with 0) and once by SIGTERM (with 143, within its limit of
# 10 s). Each time what reached the reader is all the game printed, or the text as far as it went and
# one last line counting the bytes that did not ("Warning: N bytes printed were dropped as the program
# ended: the output did not take them in time"); such a reader cannot take the burst within the end's
# bound, so on any but a very slow machine it is the line. Screenshots: slowoutput-*.png in the output
# folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
SHOTS=slowoutput-
SLOWREAD="${SLOWREAD:-$OUT/slowread}"
[ -x "$SLOWREAD" ] || fail "no slowread tool at $SLOWREAD (set SLOWREAD or build it there)"
PROGRAM=$GAME
# start_game runs "$GAME" with its output in $LOG: this runs the game in its place (the same process)
# with standard output into the reader's pipe, standard error still in the log
piped() { exec "$PROGRAM" > "$PRIVATE/output"; }
BURST="a = [1234567] * 50000"

# start_burst NAME: the game started with its output read slowly into $PRIVATE/arrived, and the burst
# printed from its console once it draws; returns once the burst has begun to reach the reader.
start_burst() {
	name=$1
	LOG="$OUT/slowoutput-$1-game.log"
	private_data
	mkfifo "$PRIVATE/output" || fail "cannot make a named pipe"
	"$SLOWREAD" 4096 150 < "$PRIVATE/output" > "$PRIVATE/arrived" &
	reader=$!
	GAME=piped
	start_game
	place_window
	console "$BURST"
	LOG="$PRIVATE/arrived" printed '^Set a  to \[1234567, ' || fail "the burst did not begin to reach the reader"
}

# check_arrived [AFTER]: once the reader has read to the end, what reached it is the game's text up
# to the burst, the burst and the line printed after it (AFTER, if any), whole or as far as it went
# with the last line counting the rest. Kept as
# slowoutput-NAME-arrived in the output folder, beside what the game printed (-printed).
check_arrived() {
	local deadline=$((SECONDS + DEADLINE))
	while kill -0 "$reader" 2>/dev/null; do
		[ "$SECONDS" -lt "$deadline" ] || fail "the reader still read $DEADLINE s after the game ended"
		pause 0.2
	done
	local file="$OUT/slowoutput-$name-arrived" full="$OUT/slowoutput-$name-printed" start note count text
	cp "$PRIVATE/arrived" "$file"
	grep -q "did not end within its time" "$file" && fail "the watchdog ended the game"
	start=$(grep -boF 'Set a  to [' "$file" | head -1 | cut -d: -f1)
	# What the game printed: what came before the burst, then the burst ("Set a  to [1234567, ...]")
	{ head -c "$start" "$file"; printf 'Set a  to ['; yes '1234567, ' | head -n 49999 | tr -d '\n'; printf '1234567]\n'; [ -z "${1:-}" ] || printf '%s\n' "$1"; } > "$full"
	cmp -s "$file" "$full" && return 0
	note=$(tail -n 1 "$file")
	[[ "$note" =~ ^Warning:\ ([0-9]+)\ bytes\ printed\ were\ dropped\ as\ the\ program\ ended:\ the\ output\ did\ not\ take\ them\ in\ time$ ]] ||
		fail "the reader got $(stat -c %s "$file") of $(stat -c %s "$full") bytes and no line saying what it did not (the last: ${note:0:100})"
	count=${BASH_REMATCH[1]}
	# The text: less the line, and the line feed that the line puts after the cut line before it
	text=$(( $(stat -c %s "$file") - ${#note} - 2 ))
	cmp -s -n "$text" "$file" "$full" || fail "what reached the reader is not what the game printed"
	[ $((text + count)) -eq "$(stat -c %s "$full")" ] ||
		fail "the last line counts $count bytes, not the $(( $(stat -c %s "$full") - text )) that did not reach the reader"
}

# Closed by the window's close button
start_burst close
close_game
check_arrived

# Ended by SIGTERM, within its own limit of 10 s, before its watchdog (which ends it with the same
# status)
start_burst term
signalled=${EPOCHREALTIME/./}
kill -s TERM "$game"
ended SIGTERM 12 143
took=$(( (${EPOCHREALTIME/./} - signalled) / 1000 ))
[ "$took" -lt 10000 ] || fail "SIGTERM ended the game after $took ms: its watchdog did, at 10 s"
echo "(SIGTERM ended the game after $took ms)"
check_arrived "Ending on SIGTERM"
grep -E "Sanitizer|runtime error" "$OUT"/slowoutput-*-game.log && fail "a sanitizer's report on standard error"
echo "slow output test passed"
