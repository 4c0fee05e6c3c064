#!/usr/bin/env bash
# Whole-program test: a player clicks the help window's text box, types a ship's name and sees it
# drawn; Return names the player's ship and shows the name as the window's caption. Control+A then
# selects the name and Control+Z types nothing: the next name typed replaces it.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/textbox_game.log"; SHOTS=textbox_

start_game

# Window pixels: the help window at (698..938, 10..174); its text box at (706..930, 108..130),
# the caption bar at (698..938, 10..36). Text in the box is near-white on a near-black field.
# Light text in the box: red, green and blue all pass a level
text() { pixels "$1" 214 16 712 111 "r>0.7 && g>0.7 && b>0.7"; }
# Brass caption text: strong red and green, little blue
caption() { pixels "$1" 200 26 700 10 "r>0.7 && g>0.55 && b<0.55"; }
# F1 brings up the help window with the text box
key F1
# The field's near-black fill
field() { local r g b; read -r r g b <<< "$(rgb "$1" 900 119)"; [ "$r" -lt 60 ] && [ "$g" -lt 60 ] && [ "$b" -lt 70 ]; }
await start 'field start' || fail "no text box drawn ($(rgb start 900 119))"
grep -q "Error" "$LOG" && fail "the GUI file reported errors"
empty=$(text start)
captionBefore=$(caption start)

# Focus it and type, one key at a time as a person would
# The button is held across a few steps: the GUI reads the mouse once a step
click 760 119
xdotool type --delay 150 "Sea Sparrow"
await typed '[ "$(text typed)" -gt $((empty + 60)) ]' || fail "the typed name was not drawn in the box (light pixels $empty before, $(text typed) after)"
count=$(text typed)

# Backspace takes the last letters away again: fewer light pixels
xdotool key --delay 150 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
await erased '[ "$(text erased)" -lt "$count" ] && [ "$(text erased)" -gt "$empty" ]' ||
	fail "Backspace did not erase (before $count, after $(text erased))"

# Return names the ship, and the window shows the name: a brass caption other than "Sail"
xdotool key Return
printed '^You command the Sea' 180 || fail "Return did not name the ship (no \"You command the Sea\" printed)"
# "Sea " is not longer than "Sail": only a change is required
await named '[ "$(caption named)" -ne "$captionBefore" ]' || fail "Return did not rename the window (caption pixels $captionBefore, $(caption named))"

# Control+A selects the whole name (drawn over in the selection's colour) and Control+Z types nothing;
# what is typed then replaces the name. Each chord as xdotool sends it: pressed and let go at once,
# within one step of the game
click 760 119
shot before_all
xdotool key ctrl+a
await all '[ "$(changed before_all all 214 16 712 111)" -gt 100 ]' || fail "Control+A drew no selection ($(changed before_all all 214 16 712 111) pixels changed)"
xdotool key ctrl+z
xdotool type --delay 150 "Gull"
xdotool key Return
printed '^You command the ' 180 2 || fail "Return did not name the ship a second time"
grep -q '^You command the Gull$' "$LOG" || fail "Control+A and Control+Z did not leave \"Gull\" alone in the box: $(grep '^You command the ' "$LOG" | tail -1)"

stop_game
echo "text box test passed"
