#!/usr/bin/env bash
# Whole-program test of a signal ending the program with unsaved particle edits, on a copy of data/:
# for each of SIGTERM, SIGINT and SIGHUP the game is started, the cannon's flash count edited in the
# particle editor and the signal sent. The program asks nothing: it writes the edits to a recovery
# copy beside cannon.pt (data/cannon.pt.recovered, then .recovered.2 and .3 as the names are taken),
# never over the file, prints the copy's name and ends with exit code 0. The first run also types a 7
# into the count box and takes it back with Escape before typing the count that is kept: the copy
# holds that count alone. Screenshots: particlesignals-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/particlesignals-game.log"; SHOTS=particlesignals-

private_data
cp data/cannon.pt original.pt
# A script's background jobs ignore SIGINT; with job control the game gets it as from a terminal
set -m

# The flash emitter's count box in its panel (775..910, 155..172)
COUNT="840 163"
# The count of the first emitter (the flash) in a particle file
flash_count() { awk '/^[[:space:]]*count = / { print $3; exit }' "$1"; }

# run SIGNAL COPY COUNT [ESCAPED]: the count box given COUNT in place of the flash's 6, after typing
# ESCAPED and taking it back with Escape; then the signal, which must leave the edit in COPY
run() {
	local sig=$1 copy=$2 count=$3 escaped=${4:-}
	LOG="$OUT/particlesignals-$sig-game.log"
	SHOTS=particlesignals-$sig-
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

run TERM data/cannon.pt.recovered 9 7
run INT data/cannon.pt.recovered.2 8
run HUP data/cannon.pt.recovered.3 5
# Nothing else was written beside the files: the copy of data/ holds the three copies more
extra=$(diff <(cd "$REPOSITORY/data" && find . | sort) <(cd data && find . | sort) | grep '^[<>]')
[ "$extra" = "$(printf '> ./cannon.pt.recovered\n> ./cannon.pt.recovered.2\n> ./cannon.pt.recovered.3')" ] ||
	fail "data/ changed otherwise: $extra"
echo "particle signals test passed"
