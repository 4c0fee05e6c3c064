#!/usr/bin/env bash
# Whole-program test of a particle save into a folder that cannot be synced (a library preloaded into
# the game, FSFAULTS, makes every sync of data/ fail, as on a network mount that cannot put its
# entries on the disk): the cannon's flash turned red and saved is in the file, but the console and
# the window's status line say that a crash may undo the write, and the edits stay unsaved. Save
# again writes the editor's own file once more, saying the same, and asks nothing about a file
# replaced since it was opened. Screenshots: particlesync-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/particlesync-game.log"; SHOTS=particlesync-

private_data
[ -f "${FSFAULTS:-}" ] || fail "no fsfaults library at '${FSFAULTS:-}' to make data/ a folder that cannot be synced"
GAME_PRELOAD="${GAME_PRELOAD:+$GAME_PRELOAD }$FSFAULTS"
export FSFAULT_NO_SYNC="$PWD/data"
start_game

# The status line beside the save button, under the graph (216..656, 482..516)
STATUS="440 34 216 482"
DOUBT="^Error: Wrote 'data/cannon\.pt', but a crash may undo it: cannot sync the folder 'data/': Input/output error$"

await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
open_editor 1 opened
# The flash turned red in the gradient editor
redden_flash edited

# Saved, but the folder's new entry may not be on the disk: said in the console and in the window
shot unsaved
click 115 503
printed "$DOUBT" || fail "the save did not say that a crash may undo it"
grep -q "^fsfault: fsync .*/data refused" "$LOG" || fail "the folder's sync was not refused: the fault was not in force"
# The line takes both rows: the reason is in the second (216..656, 499..516)
await doubted '[ "$(changed unsaved doubted $STATUS)" -gt 500 ] && [ "$(bright doubted $STATUS)" -gt 250 ] && [ "$(bright doubted 440 17 216 499)" -gt 150 ]' ||
	fail "the window did not show the doubt: $(changed unsaved doubted $STATUS) pixels changed, $(bright doubted $STATUS) bright, $(bright doubted 440 17 216 499) in the second row"
grep -qi "^[[:space:]]*colour = 0xffff2010$" data/cannon.pt || fail "the written file lacks the new colour"
grep -q "^Saved data/cannon\.pt" "$LOG" && fail "a write a crash may undo was reported saved"

# Save again: the file there is the editor's own, written once more with the same doubt, no question
click 115 503
printed "$DOUBT" "" 2 || fail "the second save did not write the file again"
grep -q "overwrite it?" "$LOG" && fail "the second save asked about the editor's own file: $(grep "overwrite it?" "$LOG")"
grep -q "^Saved data/cannon\.pt" "$LOG" && fail "a write a crash may undo was reported saved"
grep "Error" "$LOG" | grep -qvE "$DOUBT" && fail "errors besides the doubt: $(grep "Error" "$LOG" | grep -vE "$DOUBT")"
stop_game
echo "particle sync test passed"
