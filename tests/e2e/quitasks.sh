#!/usr/bin/env bash
# Whole-program test: the program asks before it ends with unsaved particle edits. On a copy of data/,
# the cannon flash's count is typed into the particle editor's value box, and Escape typed into the
# box later stays there. With the editor closed, closing the window opens it on the question, and the
# game runs on; Cancel keeps it running; with the editor closed, Escape on the title asks again, and
# Save writes the file and ends with 0. Started again with another edit, closing and Discard end with 0 and write nothing.
# Screenshots: quitasks-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/quitasks-game.log"; SHOTS=quitasks-

private_data
# The question "Unsaved changes" in the middle of the window (304..644, 180..330): its caption's brass
# letters, and its buttons Save, Discard and Cancel
asked() { [ "$(brass "$1" 140 16 312 185)" -gt 100 ]; }
SAVE="369 302"; DISCARD="474 302"; CANCEL="579 302"
QUESTION="Warning: Unsaved changes to data/cannon.pt: save them before quitting?"
questions() { grep -c -F -x -e "$QUESTION" "$LOG"; }
# The program draws on for some frames and is still there
running() { drawn 10 && kill -0 "$game" 2>/dev/null; }

# "edit cannon.pt" from the console; the flash's emitter chosen in the graph, its count (the box at
# 780..905, 152..172) typed, then the editor closed
edit_count() {
	await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
	key grave
	xdotool type --delay 60 "edit cannon.pt"
	key Return
	printed "^Open file: cannon.pt$" || fail "edit did not open cannon.pt"
	key grave
	click 360 146
	printed "^-- Node selected: PointEmitter --$" || fail "the flash's emitter was not selected"
	await chosen '[ "$(brass chosen 100 20 664 84)" -gt 50 ]' || fail "the emitter's panel did not show"
	click 840 161
	xdotool key End; xdotool key --delay 30 --repeat 6 BackSpace
	xdotool type --delay 60 "$1"
	# Return held across frames, so that the box has applied the count before anything else is sent: a
	# close read in the same step as the Return would be answered before the box took the count
	tap Return
	# (a global: the awaited condition runs inside await, with await's own arguments)
	typed=$1
	await "count$typed" '[ "$(changed chosen "count$typed" 40 20 780 152)" -gt 20 ]' || fail "the count box did not change"
}

start_game
edit_count 9
# Escape typed into the box is the box's: no question, and the program runs on
click 840 161
key Escape
running || fail "Escape typed into a value box ended the program"
[ "$(questions)" -eq 0 ] || fail "Escape typed into a value box asked to quit"
key F12

# Closing the window asks, in the editor opened again, and the game goes on under the question
"$XCLOSE" "$wid"
printed "^Warning: Unsaved changes to data/cannon\.pt: save them before quitting\?\$" || fail "closing did not ask about the unsaved edit"
await question 'asked question' || fail "no question window shown"
running || fail "the program did not wait for the answer"
cmp -s data/cannon.pt "$REPOSITORY/data/cannon.pt" || fail "the file was written before the answer"

# Cancel: the question goes, the program stays
click $CANCEL
await cancelled '! asked cancelled' || fail "Cancel did not take the question away"
running || fail "the program ended after Cancel"

# Escape on the title (the editor closed: over it Escape is not the game's) asks again; Save writes the
# file and ends
key F12
focus; tap Escape
await again 'asked again' || fail "Escape on the title did not ask about the unsaved edit"
[ "$(questions)" -eq 2 ] || fail "the question was printed $(questions) times, not twice"
click $SAVE
printed "^Saved data/cannon\.pt$" || fail "Save did not save the file"
ended Save
grep -q "^[[:space:]]*count = 9$" data/cannon.pt || fail "the saved file lacks the new count: $(grep count data/cannon.pt)"
cp data/cannon.pt saved.pt

# Again with another count: closing and Discard end with 0 and leave the saved file as it was
start_game
edit_count 4
"$XCLOSE" "$wid"
await discarding 'asked discarding' || fail "closing did not ask about the second edit"
click $DISCARD
printed "^Warning: Unsaved changes to data/cannon\.pt discarded$" || fail "Discard did not say what it dropped"
ended Discard
cmp -s data/cannon.pt saved.pt || fail "Discard wrote the file"
grep "Error" "$LOG" && fail "errors"
echo "quit question test passed"
