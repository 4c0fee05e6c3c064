#!/usr/bin/env bash
# Whole-program test of closing with unsaved particle edits when the editor's particle layout is cut
# in half, on a copy of data/: the particle editor still opens cannon.pt and the flash's count is
# edited, but the layout lost its questions. The window's close button asks nothing, since nothing
# could show the question: the edit goes to a recovery copy beside the file, as on a signal, the
# copy's name is printed and the program ends with 0. The file itself is left as it was.
# Screenshots: quitdamaged-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/quitdamaged-game.log"; SHOTS=quitdamaged-

private_data
size=$(stat -c %s data/editor/particles.xml)
head -c $((size / 2)) "$REPOSITORY/data/editor/particles.xml" > data/editor/particles.xml
grep -q particlequit data/editor/particles.xml && fail "the cut layout still holds the question before quitting"
cp data/cannon.pt original.pt
# The count of the first emitter (the flash) in a particle file
flash_count() { awk '/^[[:space:]]*count = / { print $3; exit }' "$1"; }

start_game
count_seven

"$XCLOSE" "$wid"
printed '^Unsaved changes to data/cannon\.pt saved as data/cannon\.pt\.recovered$' ||
	fail "closing did not keep the edit in a recovery copy"
ended "the close button"
grep -q "are lost" "$LOG" && fail "closing said the edits are lost: $(grep "are lost" "$LOG")"
[ "$(flash_count data/cannon.pt.recovered)" = 7 ] || fail "the copy's flash count is $(flash_count data/cannon.pt.recovered), not 7"
cmp -s data/cannon.pt original.pt || fail "closing wrote over data/cannon.pt"
echo "closing with a cut editor layout test passed"
