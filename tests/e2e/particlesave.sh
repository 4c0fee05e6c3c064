#!/usr/bin/env bash
# Whole-program test of saving from the particle editor, on a copy of data/ whose cannon.pt has no
# write bits: the cannon's flash is recoloured in the editor and "Save changed files" refuses, in the
# console and in the window's status line, leaving the file's bytes and mode as they were and no
# temporary file beside it. Closed with the edit unsaved, the window warns that the edit is kept;
# opened again, it says so and still holds the edit. Once the file may be written, Save writes the
# new colour under the comment lines the file starts with, and keeps its mode. A colour typed in the
# colour box and left without Return is saved as the box shows it, and a Save with nothing left to
# write says so. Screenshots:
# particlesave-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/particlesave-game.log"; SHOTS=particlesave-

# The repository's data/ as it was, to see that the test wrote nothing there
listing() { (cd "$1" && find . -printf '%p %s %m\n' | sort); }
repository=$(listing "$REPOSITORY/data")

private_data
chmod a-w data/cannon.pt
cp -p data/cannon.pt original.pt
folder=$(listing data)
start_game

# The status line beside the save button, under the graph (216..656, 482..516): pixels that differ
# between two shots. A line of text there changes over 1000 and brightens about 250 more than the
# empty row
STATUS="440 34 216 482"
status_changed() { changed "$1" "$2" $STATUS; }
# The comment lines a file starts with, up to its first statement
header() { awk '/^[[:space:]]*(\/\/.*)?$/ { print; next } { exit }' "$1"; }
# The file's mode and whether its bytes are the original's
mode() { stat -c %a data/cannon.pt; }
same() { cmp -s data/cannon.pt original.pt; }
# Anything written beside the file: the folder lists the same names, sizes and modes as before
untouched() { [ "$(listing data)" = "$folder" ]; }

# The first drawn frames turn the background blue. The effect is edited over the title screen
await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
open_editor 1 opened

# The flash's colour strip opens the gradient editor; its one key is picked and typed red
redden_flash edited

# Save is refused: the console and the window's status line say why, and nothing on disk changes
REFUSAL="Error: Could not save data/cannon.pt: Permission denied"
shot unsaved
click 115 503
printed "^$REFUSAL\$" || fail "the save was not refused (awaited \"$REFUSAL\")"
await refused '[ "$(status_changed unsaved refused)" -gt 500 ] && [ "$(bright refused $STATUS)" -gt 250 ]' ||
	fail "the window did not show the refusal: $(status_changed unsaved refused) pixels changed, $(bright refused $STATUS) bright"
grep -q "^Saved data/cannon\.pt" "$LOG" && fail "a read-only file was reported saved"
same || fail "the read-only file's bytes changed"
[ "$(mode)" = 444 ] || fail "the read-only file's mode changed to $(mode)"
untouched || fail "the refused save left files in data/: $(diff <(echo "$folder") <(listing data) | grep '^>')"

# Closed with the edit unsaved: a warning that it is kept, and the window goes
KEPT="Warning: Unsaved changes to data/cannon.pt are kept for the next opening of the file"
click 917 65
printed "^$KEPT\$" || fail "closing did not say the edit is kept (awaited \"$KEPT\")"
await closed '! captioned closed 40 58' || fail "the particle editor window did not close"
untouched || fail "closing wrote files in data/"
same || fail "closing changed the file"

# Opened again, the status line names the unsaved changes, where the first opening showed nothing,
# and the flash is still red
open_editor 2 reopened
await notice '[ "$(status_changed opened notice)" -gt 500 ] && [ "$(bright notice $STATUS)" -gt 250 ]' ||
	fail "reopened, the window did not show the unsaved changes: $(status_changed opened notice) pixels changed, $(bright notice $STATUS) bright"
select_flash
await kept 'flash_red kept' || fail "the reopened editor lost the edit: $(red kept 150 8 775 297) red pixels"

# Writable again, the save goes through: the new colour is in the file and its mode is kept
chmod u+w data/cannon.pt
shot writable
click 115 503
printed "^Saved data/cannon\.pt$" || fail "the save did not go through (awaited \"Saved data/cannon.pt\")"
await saved '[ "$(status_changed writable saved)" -gt 500 ]' ||
	fail "the window did not show the save: $(status_changed writable saved) pixels changed"
grep -qi "^[[:space:]]*colour = 0xffff2010$" data/cannon.pt || fail "the saved file lacks the new colour: $(grep colour data/cannon.pt)"
# The file's own comment lines at its top are still there, above the system
[ -n "$(header original.pt)" ] || fail "the shipped cannon.pt has no comment lines at its top to keep"
[ "$(header data/cannon.pt)" = "$(header original.pt)" ] ||
	fail "the save lost the file's leading comments: it starts with \"$(head -3 data/cannon.pt)\", awaited \"$(header original.pt)\""
[ "$(mode)" = 644 ] || fail "the save changed the mode to $(mode)"
ls -A data | grep -q '^\.' && fail "the save left a temporary file: $(ls -A data | grep '^\.')"
[ "$(ls -A data)" = "$(ls -A "$REPOSITORY/data")" ] || fail "the save changed the folder's names"
grep "Error" "$LOG" | grep -qv "^$REFUSAL\$" && fail "errors besides the refusal: $(grep "Error" "$LOG" | grep -v "^$REFUSAL\$")"

# A colour typed in the gradient editor's colour box and left without Return is saved as the box
# shows it; a Save after it says there is nothing to save, in the console and in the status line
click 850 300
await gradient2 'captioned gradient2 312 124' || fail "no gradient editor for the typed colour"
click 309 172
click 568 231
xdotool key End; xdotool key --delay 30 --repeat 12 BackSpace
# The colour box (521..616, 223..237) empty: no light pixel of its letters left
light() { pixels "$1" "$2" 14 "$3" 223 "r>0.5 && g>0.5 && b>0.5"; }
await emptied '[ "$(light emptied 95 521)" -eq 0 ]' || fail "the colour box was not emptied: $(light emptied 95 521) light pixels left"
xdotool type --delay 40 2040ff
# Both last letters ("ff", 548..573) drawn before the click on Save: one read in the same step would
# be taken before the box took the key
await typed '[ "$(light typed 25 548)" -gt 45 ]' || fail "the colour box did not show the colour typed: $(light typed 25 548) light pixels at its end"
click 115 503
printed "^Saved data/cannon\.pt$" "" 2 || fail "Save ignored the colour typed and not applied (awaited a second \"Saved data/cannon.pt\")"
grep -qi "^[[:space:]]*colour = 0xff2040ff$" data/cannon.pt || fail "the save lacks the colour typed: $(grep colour data/cannon.pt)"
shot typedsaved
click 115 503
printed "^Nothing to save$" || fail "a Save with nothing to save said nothing"
await nothing '[ "$(status_changed typedsaved nothing)" -gt 200 ]' ||
	fail "the status line still shows the older save: $(status_changed typedsaved nothing) pixels changed"

# Escape on the title screen ends the program with 0 once the editor is closed (over it Escape is not
# the game's)
key F12
focus; tap Escape
ended Escape
[ "$(listing "$REPOSITORY/data")" = "$repository" ] || fail "the repository's data/ changed"
echo "particle save test passed"
