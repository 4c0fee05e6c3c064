#!/usr/bin/env bash
# Whole-program test of closing with unsaved particle edits when the editor's particle layout is
# damaged, on a copy of data/: the particle editor still opens cannon.pt and the flash's count is
# edited, but the layout lost its question before quitting. The window's close button asks nothing,
# since nothing could show the question: the edit goes to a recovery copy beside the file, as on a
# signal, the copy's name is printed and the program ends with 0. The file itself is left as it was.
# The damage is the argument (half when none):
#   half     the layout cut in half, before its questions
#   buttons  the layout cut inside the question, after its text and before its buttons: a question
#            that could not be answered counts as missing, said as the editor opens
#   nowhere  cut in half, and no copy can be written: data/ takes no new file (with the fsfaults
#            library at FSFAULTS, preloaded into the game) and the user's data folder is a file. One
#            press of the close button keeps the program open and says so, once: it draws on; the
#            second press ends it with 0, saying the edit is lost
# Screenshots: quitdamaged-DAMAGE-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"; DAMAGE="${4:-half}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/quitdamaged-$DAMAGE-game.log"; SHOTS=quitdamaged-$DAMAGE-

private_data
layout="$REPOSITORY/data/editor/particles.xml"
case $DAMAGE in
half|nowhere)
	size=$(stat -c %s "$layout")
	head -c $((size / 2)) "$layout" > data/editor/particles.xml
	grep -q particlequit data/editor/particles.xml && fail "the cut layout still holds the question before quitting"
	;;
buttons)
	# Up to the line before the question's first button
	line=$(grep -n 'name="quitsave"' "$layout" | cut -d: -f1)
	[ -n "$line" ] || fail "no button quitsave in $layout to cut before"
	head -n $((line - 1)) "$layout" > data/editor/particles.xml
	grep -q 'name="quittext"' data/editor/particles.xml || fail "the cut layout lost the question's text as well"
	;;
*) fail "no such damage to test: $DAMAGE" ;;
esac
cp data/cannon.pt original.pt
# The count of the first emitter (the flash) in a particle file
flash_count() { awk '/^[[:space:]]*count = / { print $3; exit }' "$1"; }
STAYS='^Error: The program stays open so that the unsaved changes are not lost'

if [ "$DAMAGE" = nowhere ]; then
	[ -f "${FSFAULTS:-}" ] || fail "no fsfaults library at '${FSFAULTS:-}' to make data/ take no new file"
	GAME_PRELOAD="${GAME_PRELOAD:+$GAME_PRELOAD }$FSFAULTS"
	export FSFAULT_READ_ONLY="$PWD/data"
	# No folder can be made inside a file
	export XDG_DATA_HOME="$PWD/share"
	: > share
fi

start_game
count_seven

"$XCLOSE" "$wid"
if [ "$DAMAGE" = nowhere ]; then
	printed "$STAYS" || fail "one close with nowhere to copy did not say that the program stays open"
	# One press is one request: the program draws on, and has said it once
	drawn 20 || fail "the program did not stay open after one press of the close button (awaited 20 frames drawn after it)"
	shot open
	kill -0 "$game" 2>/dev/null || fail "the program ended after one press of the close button"
	[ "$(grep -c -E -e "$STAYS" "$LOG")" -eq 1 ] || fail "one press was taken for $(grep -c -E -e "$STAYS" "$LOG") requests"
	grep -q "are lost" "$LOG" || fail "the program did not say why no copy was written"
	grep -q "fsfault: open data/.*refused: Read-only file system" "$LOG" || fail "no file was refused in data/: the folder took new files"
	# The second press ends it without the edit, as said
	"$XCLOSE" "$wid"
	ended "the second press of the close button"
	[ "$(grep -c -E -e "$STAYS" "$LOG")" -eq 1 ] || fail "the second press kept the program open again"
	printed '^Error: Could not write a recovery copy of data/cannon\.pt: .*; its unsaved changes are lost$' "" 2 ||
		fail "the second press did not say the edit is lost"
	[ -e data/cannon.pt.recovered ] && fail "a copy was written into the read-only data/"
	[ -f share ] || fail "the user's data folder changed"
else
	printed '^Unsaved changes to data/cannon\.pt saved as data/cannon\.pt\.recovered$' ||
		fail "closing did not keep the edit in a recovery copy"
	ended "the close button"
	grep -q "are lost" "$LOG" && fail "closing said the edits are lost: $(grep "are lost" "$LOG")"
	grep -q "save them before quitting" "$LOG" && fail "closing asked a question that has no buttons"
	[ "$(flash_count data/cannon.pt.recovered)" = 7 ] || fail "the copy's flash count is $(flash_count data/cannon.pt.recovered), not 7"
	if [ "$DAMAGE" = buttons ]; then
		grep -q '^Warning: The question particlequit in data/editor/particles\.xml has no button quitsave; it is not asked$' "$LOG" ||
			fail "opening the editor did not say the question lacks its buttons"
	fi
fi
cmp -s data/cannon.pt original.pt || fail "closing wrote over data/cannon.pt"
echo "closing with a damaged editor layout ($DAMAGE) test passed"
