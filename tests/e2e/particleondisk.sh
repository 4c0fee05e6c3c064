#!/usr/bin/env bash
# Whole-program test of a particle file changed on disk behind the editor's back, on a copy of data/:
# the cannon's flash is recoloured red in the particle editor and cannon.pt removed in the shell;
# "Save changed files" says the file was gone and makes it anew with the red flash. Recoloured green
# and the file then replaced by another (written beside it and renamed over it, as a text editor
# saves), Save asks first: Cancel leaves the other file and keeps the edit, and Save again then
# Overwrite writes the green flash. So it asks when another file is copied over it in place (the same
# inode, other bytes), and when it is removed and copied again (the inode may come back): Overwrite
# writes the red flash, Cancel leaves the copied file. Screenshots: particleondisk-*.png in the output
# folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/particleondisk-game.log"; SHOTS=particleondisk-

private_data
start_game

# The question "File changed on disk" in the middle of the window (304..644, 180..330): its caption's
# brass letters, and its buttons Overwrite and Cancel
asked() { [ "$(brass "$1" 140 16 312 185)" -gt 100 ]; }
OVERWRITE="421 302"; CANCEL="527 302"
SAVE="115 503"
# The flash emitter's colour row in the panel shows green
flash_green() { [ "$(pixels "$1" 150 8 775 297 'g>0.6 && r<0.3 && b<0.3')" -gt 600 ]; }
# The gradient editor's colour strip for the flash, opened; the colour typed into its one key, and the
# gradient editor closed again so that nothing of it lies under the question: recolour COLOUR NAME
recolour() {
	click 850 300
	await "$2-gradient" "captioned $2-gradient 312 124" || fail "no gradient editor"
	key_colour 309 "$1"
	await "$2" "flash_$2 $2" || fail "the flash's colour did not turn $2"
	click 645 133
	await "$2-closed" "! captioned $2-closed 312 124" || fail "the gradient editor stayed"
}
# The colour of the flash's key as written in the file
written() { grep -qi "^[[:space:]]*colour = 0xff$1$" data/cannon.pt; }

await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
open_editor 1 opened
click 360 146
printed "^-- Node selected: PointEmitter --$" || fail "the flash's emitter was not selected"
recolour ff2010 red

# Deleted in the shell: Save says so and makes the file anew with the edit
rm data/cannon.pt
click $SAVE
printed "^Warning: data/cannon\.pt was gone from disk; it is made anew$" || fail "the save did not say the file was gone"
printed "^Saved data/cannon\.pt$" || fail "the save did not make the file anew (awaited \"Saved data/cannon.pt\")"
written ff2010 || fail "the new file lacks the red flash: $(grep colour data/cannon.pt)"

# Replaced by another file: Save asks, and writes nothing yet
recolour 20ff10 green
{ cat data/cannon.pt; echo; } > cannon.new && cp cannon.new theirs.pt && mv cannon.new data/cannon.pt
shot before
asked before && fail "a question showed before Save"
ASKED='^Warning: data/cannon\.pt: the file was replaced since it was opened; overwrite it\?$'
click $SAVE
printed "$ASKED" || fail "Save did not ask about the replaced file"
await question 'asked question' || fail "no question window shown"
cmp -s data/cannon.pt theirs.pt || fail "the replaced file was written before the answer"

# Cancel leaves the file and keeps the edit; asked again, Overwrite writes it
click $CANCEL
printed "^Warning: data/cannon\.pt not saved; the file on disk is left as it is and the edits stay unsaved$" ||
	fail "Cancel did not say the edit stays unsaved"
await cancelled '! asked cancelled' || fail "Cancel did not take the question away"
cmp -s data/cannon.pt theirs.pt || fail "Cancel changed the file on disk"
click $SAVE
printed "$ASKED" "" 2 || fail "the second Save did not ask again"
await again 'asked again' || fail "no question window shown the second time"
click $OVERWRITE
printed "^Saved data/cannon\.pt$" "" 2 || fail "Overwrite did not save (awaited a second \"Saved data/cannon.pt\")"
await answered '! asked answered' || fail "Overwrite did not take the question away"
written 20ff10 || fail "the overwritten file lacks the green flash: $(grep colour data/cannon.pt)"

# Written in place by another program: the same inode with other bytes. Save asks, and Overwrite
# writes the red flash
recolour ff2010 red
cp data/hit.pt theirs.pt
cp data/hit.pt data/cannon.pt
CHANGED='^Warning: data/cannon\.pt: the file was changed since it was opened; overwrite it\?$'
click $SAVE
printed "$CHANGED" || fail "Save did not ask about the file written in place"
await inplace 'asked inplace' || fail "no question window shown for the file written in place"
cmp -s data/cannon.pt theirs.pt || fail "the file written in place was overwritten before the answer"
click $OVERWRITE
printed "^Saved data/cannon\.pt$" "" 3 || fail "Overwrite did not save the file written in place"
await inplaced '! asked inplaced' || fail "Overwrite did not take the question away"
written ff2010 || fail "the overwritten file lacks the red flash: $(grep colour data/cannon.pt)"

# Removed and copied again, as rm then cp do: asked whether the inode came back or not; Cancel
# leaves the copied file
recolour 20ff10 green
rm data/cannon.pt
cp data/hit.pt data/cannon.pt
click $SAVE
printed '^Warning: data/cannon\.pt: the file was (changed|replaced) since it was opened; overwrite it\?$' "" 4 ||
	fail "Save did not ask about the file removed and copied again"
await again2 'asked again2' || fail "no question window shown for the file removed and copied again"
click $CANCEL
printed "^Warning: data/cannon\.pt not saved; the file on disk is left as it is and the edits stay unsaved$" "" 2 ||
	fail "Cancel did not say the edit stays unsaved"
await cancelled2 '! asked cancelled2' || fail "Cancel did not take the question away"
cmp -s data/cannon.pt theirs.pt || fail "the file removed and copied again was overwritten"
grep -c "^Saved data/cannon\.pt$" "$LOG" | grep -qx 3 || fail "a save went through after Cancel"
grep "Error" "$LOG" && fail "errors on the way"
stop_game
echo "particle file changed on disk test passed"
