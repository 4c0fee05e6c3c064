#!/usr/bin/env bash
# Whole-program test of the program ended from outside with unsaved particle edits, on a copy of data/:
# the game is started, the cannon's flash count edited in the particle editor and the program ended
# as ENDING (TERM when not set) says:
#   TERM     two SIGTERMs at once (the second once the first was taken, before the program acted)
#   INT      SIGINT, as Ctrl+C sends it
#   HUP      its terminal closes: SIGHUP twice back to back to its process group, as the shell passing
#            it on and the kernel each send one
#   DISPLAY  its X server ends
#   SEGV     it crashes: SIGSEGV sent, as a fault raises it (no core is dumped)
#   ABRT     it aborts: SIGABRT sent, as an uncaught exception raises it
# The program asks nothing: it writes the edits to a recovery copy beside the file,
# data/cannon.pt.recovered, never over the file, and prints the copy's name. A signal's end is that
# signal's (a shell's status 128 + its number); a lost display's is 1, within the deadline rather than
# hanging on the dead connection. With TERM it also types a 7 into the count box and takes it back with
# Escape before typing the count that is kept: the copy holds that count alone.
# FOLDER (with the fsfaults library at FSFAULTS, preloaded into the game) makes data/ a folder
#   NoHardLinks  without hard links, as on FAT or exFAT: the written copy is renamed to its own name
#                beside the file, the same data/cannon.pt.recovered, and nothing else is left there
#   ReadOnly     that takes no new file, as a read-only or full one: the copy goes to the user's data
#                folder ($XDG_DATA_HOME/sail/, a private one), its path printed, and data/ is unchanged
# Screenshots: particlesignals-ENDING[-FOLDER]-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
ENDING=${ENDING:-TERM}
FOLDER=${FOLDER:-}

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
private_data
cp data/cannon.pt original.pt
# With job control the game runs in a process group of its own, as under a terminal, and gets SIGINT
# (a script's background jobs ignore it)
set -m

# The flash emitter's count box in its panel (775..910, 155..172)
COUNT="840 163"
# The count of the first emitter (the flash) in a particle file
flash_count() { awk '/^[[:space:]]*count = / { print $3; exit }' "$1"; }

# pending N: signal N waits for the game, not yet taken by it (its handler not yet run)
pending() {
	local key value
	while read -r key value; do
		case $key in SigPnd:|ShdPnd:) (( (0x$value >> ($1 - 1)) & 1 )) && return 0 ;; esac
	done < "/proc/$game/status"
	return 1
}
# twice SIGNAL TARGET: the signal sent to the target (a process, or -GROUP) twice back to back, the
# second once the game took the first (two of one kind waiting are one)
twice() {
	local number deadline=$((SECONDS + DEADLINE))
	number=$(kill -l "$1")
	kill -s "$1" -- "$2"
	while pending "$number"; do
		[ "$SECONDS" -lt "$deadline" ] || fail "SIG$1 still not taken by the game after $DEADLINE s"
	done
	kill -s "$1" -- "$2"
}

# run ENDING COPY COUNT [ESCAPED]: the count box given COUNT in place of the flash's 6, after typing
# ESCAPED and taking it back with Escape; then the end, which must leave the edit in COPY
run() {
	local ending=$1 copy=$2 count=$3 escaped=${4:-}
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
	local status said
	case $ending in
	TERM) twice TERM "$game"; status=143; said="^Ending on SIGTERM$" ;;
	INT) kill -s INT "$game"; status=130; said="^Ending on SIGINT$" ;;
	HUP) twice HUP "-$game"; status=129; said="^Ending on SIGHUP$" ;;
	DISPLAY) kill "$xvfb"; status=1; said="^Error: The connection to the display $DISPLAY is lost; the program ends$" ;;
	SEGV|ABRT) kill -s "$ending" "$game"; status=$((128 + $(kill -l "$ending")))
		said="^Error: The program crashed (SIG$ending); the unsaved changes are written to recovery copies before it ends$" ;;
	esac
	printed "^Unsaved changes to data/cannon\.pt saved as ${copy//./\\.}\$" ||
		fail "$ending: no line naming the recovery copy $copy"
	ended "$ending" "" "$status"
	grep -q "$said" "$LOG" || fail "$ending: the program did not say why it ended ($said)"
	grep -q "save them before quitting" "$LOG" && fail "$ending: the program asked before quitting"
	[ -f "$copy" ] || fail "$ending: no recovery copy at $copy"
	[ "$(flash_count "$copy")" = "$count" ] || fail "$ending: the copy's flash count is $(flash_count "$copy"), not $count"
	cmp -s data/cannon.pt original.pt || fail "$ending: the recovery was written over data/cannon.pt"
	grep "Error" "$LOG" | grep -v "$said" && fail "$ending: errors on the way"
	return 0
}

LOG="$OUT/particlesignals-$ENDING${FOLDER:+-$FOLDER}-game.log"; SHOTS=particlesignals-$ENDING${FOLDER:+-$FOLDER}-
# What data/ holds at the end beyond the repository's: the copy beside the file
beside="> ./cannon.pt.recovered"
if [ -n "$FOLDER" ]; then
	[ -f "${FSFAULTS:-}" ] || fail "no fsfaults library at '${FSFAULTS:-}' to make data/ a folder $FOLDER"
	GAME_PRELOAD="${GAME_PRELOAD:+$GAME_PRELOAD }$FSFAULTS"
	# The user's data folder, private to the test
	export XDG_DATA_HOME="$PRIVATE/share"
fi
case "$ENDING:$FOLDER" in
TERM:) run TERM data/cannon.pt.recovered 9 7 ;;
INT:) run INT data/cannon.pt.recovered 8 ;;
HUP:) run HUP data/cannon.pt.recovered 5 ;;
DISPLAY:) run DISPLAY data/cannon.pt.recovered 4 ;;
SEGV:|ABRT:)
	ulimit -c 0
	run "$ENDING" data/cannon.pt.recovered 1
	;;
TERM:NoHardLinks)
	export FSFAULT_NO_LINKS=1
	run TERM data/cannon.pt.recovered 3
	# The link was tried and refused: the copy came by the other way
	grep -q "^fsfault: link data/cannon\.pt\.recovered refused" "$LOG" || fail "no link to the copy was refused: the folder had hard links"
	;;
TERM:ReadOnly)
	export FSFAULT_READ_ONLY="$PWD/data"
	run TERM "$XDG_DATA_HOME/sail/cannon.pt.recovered" 2
	grep -q "^fsfault: open data/.*refused: Read-only file system$" "$LOG" || fail "no file was refused in data/: the folder took new files"
	extra=$(cd "$XDG_DATA_HOME" && find . | sort | tr '\n' ' ')
	[ "$extra" = ". ./sail ./sail/cannon.pt.recovered " ] || fail "the user's data folder holds more than the copy: $extra"
	beside=""
	;;
*) fail "no such ending to test: $ENDING${FOLDER:+ in a folder $FOLDER}" ;;
esac
# Nothing else was written in data/
extra=$(diff <(cd "$REPOSITORY/data" && find . | sort) <(cd data && find . | sort) | grep '^[<>]')
[ "$extra" = "$beside" ] || fail "data/ changed otherwise: $extra"
echo "particle ending $ENDING${FOLDER:+ in a folder $FOLDER} test passed"
