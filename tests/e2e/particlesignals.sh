#!/usr/bin/env bash
# Whole-program test of a signal ending the program with unsaved particle edits, on a copy of data/:
# the game is started, the cannon's flash count edited in the particle editor and the signal SIGNAL
# (TERM, INT or HUP; TERM when not set) sent. The program asks nothing: it writes the edits to a
# recovery copy beside the file, data/cannon.pt.recovered, never over the file, prints the copy's
# name and ends with exit code 0. With TERM it also types a 7 into the count box and takes it back
# with Escape before typing the count that is kept: the copy holds that count alone.
# Screenshots: particlesignals-SIGNAL-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
SIGNAL=${SIGNAL:-TERM}

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
private_data
cp data/cannon.pt original.pt
# A script's background jobs ignore SIGINT; with job control the game gets it as from a terminal
[ "$SIGNAL" = INT ] && set -m

# The flash emitter's count box in its panel (775..910, 155..172)
COUNT="840 163"
# The count of the first emitter (the flash) in a particle file
flash_count() { awk '/^[[:space:]]*count = / { print $3; exit }' "$1"; }

# run SIGNAL COPY COUNT [ESCAPED]: the count box given COUNT in place of the flash's 6, after typing
# ESCAPED and taking it back with Escape; then the signal, which must leave the edit in COPY
run() {
	local sig=$1 copy=$2 count=$3 escaped=${4:-}
	start_game
	await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
	open_editor 1 opened
	click 360 146
	printed "^-- Node selected: PointEmitter --$" || fail "the flash's emitter was not selected"
	await panel 'captioned panel 664 86' || fail "no property panel for the flash"
	click $COUNT
	key End
	if [ -n "$escaped" ]; then
		xdotool type --delay 60 "$escaped"
		drawn 2
		shot typed
		key Escape
		shot escaped
	fi
	# Had the escaped text stayed, the count would end in the one typed now
	key BackSpace
	xdotool type --delay 60 "$count"
	key Return
	shot edited
	kill -s "$sig" "$game"
	printed "^Unsaved changes to data/cannon\.pt saved as ${copy//./\\.}\$" ||
		fail "$sig: no line naming the recovery copy $copy"
	ended "$sig"
	grep -q "^Ending on SIG$sig$" "$LOG" || fail "$sig: the program did not say it ended on the signal"
	grep -q "save them before quitting" "$LOG" && fail "$sig: the program asked before quitting"
	[ -f "$copy" ] || fail "$sig: no recovery copy at $copy"
	[ "$(flash_count "$copy")" = "$count" ] || fail "$sig: the copy's flash count is $(flash_count "$copy"), not $count"
	cmp -s data/cannon.pt original.pt || fail "$sig: the recovery was written over data/cannon.pt"
	grep "Error" "$LOG" && fail "$sig: errors on the way"
	return 0
}

LOG="$OUT/particlesignals-$SIGNAL-game.log"; SHOTS=particlesignals-$SIGNAL-
case "$SIGNAL" in
TERM) run TERM data/cannon.pt.recovered 9 7 ;;
INT) run INT data/cannon.pt.recovered 8 ;;
HUP) run HUP data/cannon.pt.recovered 5 ;;
*) fail "no such signal to test: $SIGNAL" ;;
esac
# Nothing else was written beside the file
extra=$(diff <(cd "$REPOSITORY/data" && find . | sort) <(cd data && find . | sort) | grep '^[<>]')
[ "$extra" = "> ./cannon.pt.recovered" ] || fail "data/ changed otherwise: $extra"
echo "particle signal $SIGNAL test passed"
