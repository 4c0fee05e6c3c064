#!/usr/bin/env bash
# Whole-program test of a particle file changed on disk behind the editor's back, on a copy of data/:
# the cannon's flash is recoloured red in the particle editor (a colour typed and then Escape in the
# colour box applies nothing) and cannon.pt removed in the shell; "Save changed files" says the file
# was gone and makes it anew with the red flash. Recoloured green and the file then replaced by
# another (written beside it and renamed over it, as a text editor saves), Save asks first: F12 then
# leaves the editor and its question shown, and Return sets no sail; Cancel leaves the other file and
# keeps the edit. Save again, the file changed once more before the answer: Overwrite asks again
# rather than write over the newer file, and the second Overwrite writes the green flash. So it asks
# when another file is copied over it in place (the same inode, other bytes), and when it is removed
# and copied again (the inode may come back): Overwrite writes the red flash, Cancel leaves the
# copied file. Screenshots: particleondisk-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/particleondisk-game.log"; SHOTS=particleondisk-

private_data
start_game

# The buttons Overwrite and Cancel of the question "File changed on disk"
OVERWRITE="421 302"; CANCEL="527 302"
SAVE="115 503"
# The flash emitter's colour row in the panel shows green
flash_green() { [ "$(pixels "$1" 150 8 775 297 'g>0.6 && r<0.3 && b<0.3')" -gt 600 ]; }
# The gradient editor's colour strip for the flash opened, as shot NAME: gradient NAME
gradient() {
	click 850 300
	await "$1" "captioned $1 312 124" || fail "no gradient editor (shot $1)"
}
# The gradient editor closed again, so that nothing of it lies under the question: gradient_closed NAME
gradient_closed() {
	click 645 133
	await "$1" "! captioned $1 312 124" || fail "the gradient editor stayed (shot $1)"
}
# The colour typed into the flash's one key: recolour COLOUR NAME
recolour() {
	gradient "$2-gradient"
	key_colour 309 "$1"
	await "$2" "flash_$2 $2" || fail "the flash's colour did not turn $2"
	gradient_closed "$2-closed"
}
# The colour of the flash's key as written in the file
written() { grep -qi "^[[:space:]]*colour = 0xff$1$" data/cannon.pt; }
# Save asks about the file changed on disk: its warning matching PATTERN is printed the Nth time, the
# question shows as shot NAME, and the file is still theirs.pt: save_asks PATTERN N NAME WHAT
save_asks() {
	click $SAVE
	printed "$1" "" "$2" || fail "Save did not ask about $4"
	await "$3" "asked $3" || fail "no question window shown about $4"
	cmp -s data/cannon.pt theirs.pt || fail "$4 was written before the answer"
}
# An answer: the button at X Y clicked, its line matching PATTERN printed the Nth time, and the
# question gone in shot NAME: answer X Y PATTERN N NAME
answer() {
	click "$1" "$2"
	printed "$3" "" "$4" || fail "the answer did not say what it did"
	await "$5" "! asked $5" || fail "the answer did not take the question away (shot $5)"
}
SAVED='^Saved data/cannon\.pt$'
KEPT='^Warning: data/cannon\.pt not saved; the file on disk is left as it is and the edits stay unsaved$'

await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
open_editor 1 opened
click 360 146
printed "^-- Node selected: PointEmitter --$" || fail "the flash's emitter was not selected"
recolour ff2010 red

# Escape in the colour box gives back the colour it showed: Return then applies nothing typed (seen
# once the gradient editor, closed after them, is gone)
gradient escape-gradient
key_colour 309 20ff10 Escape
gradient_closed escaped
flash_red escaped || fail "Escape in the colour box kept the colour typed: the flash is no longer red"

# Deleted in the shell: Save says so and makes the file anew with the edit
rm data/cannon.pt
click $SAVE
printed "^Warning: data/cannon\.pt was gone from disk; it is made anew$" || fail "the save did not say the file was gone"
printed "$SAVED" || fail "the save did not make the file anew (awaited \"Saved data/cannon.pt\")"
written ff2010 || fail "the new file lacks the red flash: $(grep colour data/cannon.pt)"

# Replaced by another file: Save asks, and writes nothing yet
recolour 20ff10 green
{ cat data/cannon.pt; echo; } > cannon.new && cp cannon.new theirs.pt && mv cannon.new data/cannon.pt
shot before
asked before && fail "a question showed before Save"
ASKED='^Warning: data/cannon\.pt: the file was replaced since it was opened; overwrite it\?$'
save_asks "$ASKED" 1 question "the replaced file"

# F12 while the question waits leaves the editor and the question shown, and the Return after it is
# not the game's: Cancel still answers, and once the editor is closed the title shows, no sail set
key F12
key Return
answer $CANCEL "$KEPT" 1 cancelled
captioned cancelled 40 58 || fail "F12 closed the editor while its question waited"
cmp -s data/cannon.pt theirs.pt || fail "Cancel changed the file on disk"
key F12
await closed '! captioned closed 40 58' || fail "F12 did not close the editor once the question was answered"
titled closed || fail "the Return pressed while the question waited set sail"
key F12
await reopened 'captioned reopened 40 58' || fail "F12 did not show the editor again"

# Asked again, and the file changed once more before the answer: Overwrite asks again and leaves the
# newer file; Overwrite then writes the edit
save_asks "$ASKED" 2 again "the replaced file, the second time"
echo >> data/cannon.pt && cp data/cannon.pt theirs.pt
click $OVERWRITE
printed '^Warning: data/cannon\.pt: the file changed again since the question; overwrite it\?$' ||
	fail "Overwrite wrote over a file changed after the question without asking again"
await newer 'asked newer' || fail "no question window shown about the file changed after the question"
cmp -s data/cannon.pt theirs.pt || fail "Overwrite wrote over the file changed after the question"
answer $OVERWRITE "$SAVED" 2 answered
written 20ff10 || fail "the overwritten file lacks the green flash: $(grep colour data/cannon.pt)"

# Written in place by another program: the same inode with other bytes. Save asks, and Overwrite
# writes the red flash
recolour ff2010 red
cp data/hit.pt theirs.pt
cp data/hit.pt data/cannon.pt
save_asks '^Warning: data/cannon\.pt: the file was changed since it was opened; overwrite it\?$' 1 inplace "the file written in place"
answer $OVERWRITE "$SAVED" 3 inplaced
written ff2010 || fail "the overwritten file lacks the red flash: $(grep colour data/cannon.pt)"

# Removed and copied again, as rm then cp do: asked whether the inode came back or not; Cancel
# leaves the copied file
recolour 20ff10 green
rm data/cannon.pt
cp data/hit.pt data/cannon.pt
save_asks '^Warning: data/cannon\.pt: the file was (changed|replaced) since it was opened; overwrite it\?$' 4 again2 "the file removed and copied again"
answer $CANCEL "$KEPT" 2 cancelled2
cmp -s data/cannon.pt theirs.pt || fail "the file removed and copied again was overwritten"
grep -c "$SAVED" "$LOG" | grep -qx 3 || fail "a save went through after Cancel"
grep "Error" "$LOG" && fail "errors on the way"
stop_game
echo "particle file changed on disk test passed"
