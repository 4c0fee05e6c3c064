#!/usr/bin/env bash
# Whole-program test of the game as a player meets it: the title screen shows; a key starts; holding
# W sails the ship (the view changes); M opens the chart and I the hold; "give jewels" typed into the
# console puts jewels into the hold's panel; closing the window ends the program with code 0.
# Screenshots are kept as game-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
private_data
LOG="$OUT/game-e2e.log"; SHOTS=game-

start_game
place_window 940 525

# The title: "Sail" in brass lettering over a navy panel in the upper middle (224..724, 90..210), and
# the instructions with the steel-blue "Set sail" button (414..534, 420..450)
await title 'titled title && [ "$(brass title 500 60 224 100)" -gt 300 ]' || fail "no title screen ($(brass title 500 60 224 100) brass pixels)"
grep -q "Error" "$LOG" && fail "errors while loading"

# A key starts: the title goes, the HUD shows
tap s
await started '! titled started' || fail "a key did not start the game"
view_settled still

# Holding W raises the sail: the ship moves on and the camera with it, so the islands shift; the key
# is held until they have (how far a moment takes depends on the machine)
xdotool keydown w
await sailed '[ "$(changed still sailed 948 533 0 0)" -gt 20000 ]'; sailed=$?
xdotool keyup w
[ "$sailed" -eq 0 ] || fail "holding W did not move the view"

# M opens the chart: its sea-blue panel with a brass rim fills the middle, and the coasts are drawn on
# it in brown lines (the see-through panel lets the moving sea show, so the lines are counted)
coast() { pixels "$1" 600 300 170 100 "r>0.4 && r<0.68 && g>0.28 && g<0.5 && b<0.2 && r>g+0.08"; }
tap m
await map '[ "$(channel map 470 60 b)" -gt 90 ] && [ "$(channel map 470 60 r)" -lt 60 ] && [ "$(coast map)" -gt 1000 ]' ||
	fail "M did not open the chart ($(rgb map 470 60), $(coast map) coast pixels)"
tap m
drawn 3

# I opens the hold: the panel at the left with its caption
tap i
await inventory '[ "$(brass inventory $HOLDCAPTION)" -gt 40 ]' || fail "I did not open the hold"

# The console's "give" adds jewels: a red gem appears in one of the hold's slots
slotsRed() {
	local n=0 i x y
	for i in $(seq 0 15); do
		read -r x y <<< "$(holdSlot "$i")"
		read -r r g b <<< "$(rgb "$1" $((x + 20)) $((y + 10)))"
		[ "$r" -gt 150 ] && [ "$g" -lt 90 ] && [ "$b" -lt 110 ] && n=$((n + 1))
	done
	echo "$n"
}
before=$(slotsRed inventory)
key grave
xdotool type --delay 30 "give jewels"
xdotool key Return
drawn 2
key grave
await given '[ "$(slotsRed given)" -gt "$before" ]' || fail "give jewels did not show in the hold ($before -> $(slotsRed given) red slots)"

close_game
echo "game test passed"
