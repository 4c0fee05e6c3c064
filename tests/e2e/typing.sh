#!/usr/bin/env bash
# Whole-program test: keys typed into a text box stay there. Escape in the asset browser's rename box
# cancels the rename and leaves the program running on its title; during play, a ship's name with a
# space typed into the help window's box, Escape there (which gives back the name typed before), and
# "give food" with Escape typed into the console neither fire the cannons (the HUD's ammunition line stays as it was) nor throw the voyage
# away. Space on the free keyboard still fires; closing ends with 0. Screenshots: typing-*.png in the
# output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/browser.sh"
LOG="$OUT/typing-game.log"; SHOTS=typing-

# A rename that went through would change only this copy
private_data
start_game
await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"

# The asset browser's rename box on the first file of the editor's folder (the first folder; folders
# are offered no rename): a name typed, then Escape
open_browser
click $(item 0)
await ineditor 'no_folders ineditor' || fail "the editor's folder did not open"
# (the pointer off the items, and the file it opened the folder over no longer lit: its tile's
# corner dark again, not the highlight's blue)
xdotool mousemove --window "$wid" $((GRID_X + 300)) $((GRID_Y + 250))
await norename '[ "$(channel norename $((GRID_X + 10)) $((GRID_Y + 10)) b)" -lt 60 ]' ||
	fail "the first file stayed lit with the pointer off it"
click $(item 0) 3
await menu '[ "$(changed norename menu 40 56 300 200)" -gt 500 ]' || fail "no context menu on the first item"
click $((GRID_X + 100)) $((GRID_Y + 33 + 12 + 24))
xdotool type --delay 100 "renamed"
await typedname '[ "$(changed norename typedname 100 66 $GRID_X $GRID_Y)" -gt 100 ]' || fail "no rename box showed the typed name"
key Escape
# The box goes, the file keeps its name, and the program runs on
await cancelled '[ "$(changed norename cancelled 100 66 $GRID_X $GRID_Y)" -lt 30 ]' || {
	kill -0 "$game" 2>/dev/null || fail "Escape in the rename box ended the program"
	fail "Escape did not cancel the rename ($(changed norename cancelled 100 66 $GRID_X $GRID_Y) pixels differ from before)"
}
drawn 10 || fail "the program stopped drawing after Escape in the rename box"
[ -f data/editor/assets.xml ] && [ ! -e data/editor/renamed ] || fail "Escape renamed the file"
grep -q "^Rename" "$LOG" && fail "Escape renamed: $(grep "^Rename" "$LOG")"
key F12
await title 'titled title' || fail "the title screen did not show again once the editor was closed"

# Play, the sail down so the ship stays where it is; the HUD's ammunition line (x 14..244, y 62..84)
key s
await playing '! titled playing' || fail "a key did not leave the title screen"
settled before 230 22 14 62 || fail "the HUD did not come to rest for shot before"
ammo() { changed before "$1" 230 22 14 62 10%; }

# The help window's text box (706..930, 108..130): a name with a space and Return name the ship; more
# typed into it, Escape gives back the name, and Return names her the same again
key F1
click 818 119
xdotool type --delay 100 "Black Pearl"
xdotool key Return
printed "^You command the Black Pearl$" || fail "the ship was not named"
click 818 119
xdotool type --delay 100 " Two"
key Escape
xdotool key Return
printed "^You command the Black Pearl$" "" 2 || fail "Escape in the help window's text box did not give back the name"
view_settled named
! titled named || fail "Escape typed into the help window's text box threw the voyage away"
[ "$(ammo named)" -lt 10 ] || fail "a name with a space fired the cannons: the ammunition line changed in $(ammo named) pixels"
click 874 150
# The console: "give food" and Escape, then closed again
key grave
xdotool type --delay 100 "give food"
xdotool key Return
key Escape
key grave
# The console's panel darkens the top rows while it is open; it has slid up again
await typed '[ "$(level typed 20 20 900 200)" -ge "$(level before 20 20 900 200)" ]' || fail "the console did not close"
view_settled typed
! titled typed || fail "Escape typed into the console threw the voyage away"
[ "$(ammo typed)" -lt 10 ] || fail "\"give food\" fired the cannons: the ammunition line changed in $(ammo typed) pixels"
grep -q "Error" "$LOG" && fail "errors: $(grep Error "$LOG")"

# Space on the free keyboard fires
key space
await fired '[ "$(ammo fired)" -ge 20 ]' || fail "Space did not fire once the text boxes were left"
close_game
echo "typing test passed"
