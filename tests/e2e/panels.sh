#!/usr/bin/env bash
# Whole-program test of the panels around the ship and of a game's end: the console's "goto" lays the
# ship off the nearest town, in the middle of the window, and the shop's panel opens along the right
# edge and the hold's at the left. The ship and the water about her stay in sight between them: the
# middle of the window looks as it does once Escape has closed the panels. Then the food is sold and
# the crew starves: the end screen shows with neither panel left over the scene, and I does not bring
# the hold back. Screenshots are kept as panels-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
private_data
LOG="$OUT/panels-game.log"; SHOTS=panels-; EMPTY=open

# The panels' own places: the hold's (10, 196, 196 x 220) and the shop's (654, 10, 284 x 360)
HOLDPANEL="196 220 10 196"; SHOPPANEL="284 360 654 10"
# The middle of the window: the ship lies at its centre with water all round
MIDDLE="300 200 324 166"
# The ship's wood and canvas, warm among the blue of the sea, about the centre
ship() { pixels "$1" 140 90 404 221 "r>0.55 && r>b+0.2"; }
# Pixels of a region that differ between two shots by more than 8%, as a percentage of the region
differ() { echo $(($(changed "$1" "$2" "$3" "$4" "$5" "$6") * 100 / ($3 * $4))); }

start_game
place_window
rest

set_sail

console goto
printed "lies off" || fail "goto did not move the ship"

await open '[ "$(brass open $SHOPCAPTION)" -gt 40 ] && [ "$(brass open $HOLDCAPTION)" -gt 40 ]' ||
	fail "the shop and the hold did not open ($(brass open $SHOPCAPTION), $(brass open $HOLDCAPTION) caption pixels)"
view_settled open
[ "$(ship open)" -gt 300 ] || fail "no ship in the middle of the window with both panels open ($(ship open) pixels of hull and sail)"

# Escape closes both panels; the middle of the window stays as it was, but for the sea's waves
key Escape
await closed '[ "$(differ open closed $SHOPPANEL)" -gt 50 ] && [ "$(differ open closed $HOLDPANEL)" -gt 50 ]' ||
	fail "Escape did not close the panels ($(differ open closed $SHOPPANEL)% of the shop's place and $(differ open closed $HOLDPANEL)% of the hold's changed)"
view_settled closed
[ "$(differ open closed $MIDDLE)" -lt 15 ] ||
	fail "the panels covered the middle of the window: $(differ open closed $MIDDLE)% of it changed when they closed"
echo "panels open: $(ship open) ship pixels in the middle; $(differ open closed $MIDDLE)% of the middle changed as they closed"

# I opens them again, and the food is sold to the town: a right click moves a stack whole into the
# shop (the four stacks of food lie after the doubloons, in the hold's second to fifth slots)
key i
await again '[ "$(brass again $SHOPCAPTION)" -gt 40 ] && [ "$(brass again $HOLDCAPTION)" -gt 40 ]' || fail "I did not open the panels again"
for i in 1 2 3 4; do
	read -r x y <<< "$(holdSlot "$i")"
	click $((x + 20)) $((y + 20)) 3
done
rest

# Without food the crew starves at the next day: an end screen's dark panel (224..724, 180..320) with
# its brass banner, and neither panel of the voyage is drawn where it was
ending() { [ "$(brass "$1" 500 60 224 196)" -gt 200 ] && [ "$(level "$1" 480 8 234 184)" -lt 50 ] && [ "$(level "$1" 480 8 234 304)" -lt 50 ]; }
await ended 'ending ended' || fail "the game did not end without food"
view_settled ended
gone() { [ "$(differ open "$1" $SHOPPANEL)" -gt 50 ] && [ "$(differ open "$1" $HOLDPANEL)" -gt 50 ]; }
gone ended || fail "a panel stays over the end screen ($(differ open ended $SHOPPANEL)% of the shop's place and $(differ open ended $HOLDPANEL)% of the hold's changed)"
key i
view_settled pressed
gone pressed || fail "I brought a panel back over the end screen ($(differ open pressed $SHOPPANEL)% of the shop's place and $(differ open pressed $HOLDPANEL)% of the hold's changed)"
ending pressed || fail "the end screen went at I"

grep -q "Error" "$LOG" && fail "errors while playing"
echo "panels test passed"
