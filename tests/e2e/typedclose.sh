#!/usr/bin/env bash
# Whole-program test of a count typed into the particle editor's count box and not applied (no
# Return, the box never left), on a copy of data/. The window's close button asks about it as about
# any unsaved edit, and Save writes the count the box shows; the program ends with 0. Started again,
# another count typed and left: SIGTERM keeps it in the recovery copy beside the file, data/cannon.pt
# left as it was saved. Screenshots: typedclose-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/typedclose-game.log"; SHOTS=typedclose-

private_data
# The question "Unsaved changes"'s Save button
SAVE="369 302"
# The count of the first emitter (the flash) in a particle file
flash_count() { awk '/^[[:space:]]*count = / { print $3; exit }' "$1"; }

# The flash's count box (775..910, 155..172) given COUNT in place of what it held and left as typed, without
# Return, the box shown changed as shot NAME: type_count COUNT NAME
type_count() {
	# (a global: the awaited conditions run inside await, with await's own arguments)
	shown=$2
	await "start$2" '[ "$(channel "start$shown" 20 266 b)" -ge 90 ]' || fail "nothing drawn"
	open_editor 1 "opened$2"
	click 360 146
	printed "^-- Node selected: PointEmitter --$" || fail "the flash's emitter was not selected"
	await "panel$2" "captioned panel$2 664 86" || fail "no property panel for the flash"
	click 840 163
	key End
	xdotool key --delay 30 --repeat 4 BackSpace
	# Empty: no light pixel of a digit left (the keys are taken a step each, so a shot may come between
	# two backspaces; the box draws no caret)
	await "cleared$2" '[ "$(pixels "cleared$shown" 126 14 778 156 "r>0.5 && g>0.5 && b>0.5")" -eq 0 ]' ||
		fail "the count box was not emptied: $(pixels "cleared$2" 126 14 778 156 "r>0.5 && g>0.5 && b>0.5") light pixels left"
	xdotool type --delay 60 "$1"
	# Both digits drawn (one alone changes half as many pixels), so that the close comes after the last
	# key: one read in the same step would be answered before the box took the key
	await "$2" '[ "$(changed "cleared$shown" "$shown" 40 16 778 156)" -gt 60 ]' || fail "the count box did not show $1"
}

start_game
type_count 12 typed
"$XCLOSE" "$wid"
printed '^Warning: Unsaved changes to data/cannon\.pt: save them before quitting\?$' || fail "closing did not ask about the count typed"
await question 'asked question' || fail "no question window shown"
grep -q "^Saved" "$LOG" && fail "saved before the answer"
click $SAVE
printed '^Saved data/cannon\.pt$' || fail "Save did not save the file"
ended Save
[ "$(flash_count data/cannon.pt)" = 12 ] || fail "the saved flash count is $(flash_count data/cannon.pt), not the 12 typed"
cp data/cannon.pt saved.pt

start_game
type_count 15 again
kill -s TERM "$game"
printed '^Unsaved changes to data/cannon\.pt saved as data/cannon\.pt\.recovered$' || fail "SIGTERM kept no recovery copy of the count typed"
ended SIGTERM "" 143
[ "$(flash_count data/cannon.pt.recovered)" = 15 ] || fail "the copy's flash count is $(flash_count data/cannon.pt.recovered), not the 15 typed"
cmp -s data/cannon.pt saved.pt || fail "SIGTERM wrote over data/cannon.pt"
grep "Error" "$LOG" && fail "errors"
echo "typed and not applied test passed"
