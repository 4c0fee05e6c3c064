#!/usr/bin/env bash
# Whole-program test of deleting a particle file whose edits are not saved, on a copy of data/: the
# cannon's flash is recoloured in the particle editor and the window closed, keeping the edit. The
# asset browser's question before deleting cannon.pt says the file has unsaved edits; deleted all
# the same, the console says Save writes them to a new file, and once the editor is opened again
# "Save changed files" makes cannon.pt anew with the new colour. Screenshots: particledelete-*.png in
# the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
. "$(dirname "$(readlink -f "$0")")/browser.sh"
LOG="$OUT/particledelete-game.log"; SHOTS=particledelete-

private_data
start_game


await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
# The browser first, with only cannon.pt under its filter; the particle editor's window opens over it
open_browser
click 606 108
xdotool type --delay 150 "cannon.pt"
await filtered 'no_folders filtered' || fail "the filter kept the folders"
open_editor 1 opened

# The flash turned red in the gradient editor
redden_flash edited
# Closed unsaved: the edit is kept, and the browser shows again
click 917 65
printed "^Warning: Unsaved changes to data/cannon.pt are kept" || fail "closing did not keep the edit"
await closed '! captioned closed 40 58' || fail "the particle editor window did not close"
# The gradient editor's window, if it stayed, is closed too: nothing covers the browser's grid
if captioned closed 312 124; then click 590 124; await nogradient '! captioned nogradient 312 124' || fail "the gradient editor stayed"; fi

# Delete from the context menu: the question (354, 200) says the file has unsaved edits on a second
# line (where the plain question's text has one line) and grows for it, its buttons going below where
# the plain question ends (320)
shot nomenu
click $(item 0) 3
await menu '[ "$(changed nomenu menu 40 56 300 200)" -gt 500 ]' || fail "no context menu on cannon.pt"
click $((GRID_X + 100)) $((GRID_Y + 33 + 12 + 24 * 3))
await question '[ "$(bright question 190 14 380 258)" -gt 60 ] && [ "$(bright question 220 20 362 318)" -gt 60 ]' ||
	fail "the question did not warn of unsaved edits: $(bright question 190 14 380 258) bright pixels on its second line, $(bright question 220 20 362 318) below the plain question's foot"
[ -f data/cannon.pt ] || fail "the file went before the question was answered"
# Its "Delete" button, moved down with the question's foot
click 424 326
printed "^Deleted data/cannon\.pt$" || fail "the confirmed delete did not delete cannon.pt (awaited its line)"
printed "^Warning: data/cannon\.pt was deleted; Save writes its unsaved changes to a new file$" ||
	fail "the delete did not say the edits are kept"
[ -e data/cannon.pt ] && fail "cannon.pt is still there"

# Opened again (the effect is still loaded), Save makes the file anew with the red flash
open_editor 2 reopened
click 115 503
printed "^Saved data/cannon\.pt$" || fail "the save did not go through (awaited \"Saved data/cannon.pt\"): $(grep "save" "$LOG")"
grep -qi "^[[:space:]]*colour = 0xffff2010$" data/cannon.pt || fail "the new file lacks the new colour"
grep "Error" "$LOG" && fail "errors on the way"
shot saved
stop_game
echo "particle delete test passed"
