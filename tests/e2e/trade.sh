#!/usr/bin/env bash
# Whole-program test of trading as a player does it: the game is started from the title screen, the
# console's "give" adds doubloons and its "goto" lays the ship off Heron's Rest, where the town's shop
# and the hold open by themselves. A stack dragged from the shop into an empty slot of the hold is
# bought: the slot fills, the shop's slot empties and the gold on the HUD changes. Dragged back it is
# sold and the gold changes again. The produce's tooltip, its name long, is wider than the others.
# Screenshots are kept as trade-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
private_data
# The hold's last slot in the shot "open" is the empty one
LOG="$OUT/trade-game.log"; SHOTS=trade-; EMPTY=open

start_game
place_window
rest

# A stack carried, and the pointer back over the sea
trade() { carry "$@"; rest; drawn 3; }

set_sail

# Doubloons enough for any stack of the shop and food for the time it takes, then off to the town. The
# hold's last slot stays empty: 10 stacks at the start and 5 given
console "give treasure" "give treasure" "give treasure" "give food" "give food" "goto Heron's Rest"
printed "lies off Heron's Rest" || fail "goto did not move the ship"

# Both panels open with their brass captions: the shop at the right, the hold at the left
await open '[ "$(brass open $SHOPCAPTION)" -gt 40 ] && [ "$(brass open $HOLDCAPTION)" -gt 40 ]' ||
	fail "the shop and the hold did not open ($(brass open $SHOPCAPTION), $(brass open $HOLDCAPTION) caption pixels)"
settled open 284 360 654 10 || fail "the window did not come to rest for shot open"

# The first of the shop's slots with goods in it
source=""
for i in $(seq 0 35); do
	read -r x y <<< "$(shopSlot "$i")"
	[ "$(filled open "$x" "$y")" -gt 100 ] && { source=$i; break; }
done
[ -n "$source" ] || fail "the shop has nothing to sell"
[ "$(filled open $(holdSlot 15))" -eq 0 ] || fail "the reference slot is not empty"
read -r sx sy <<< "$(shopSlot "$source")"
read -r hx hy <<< "$(holdSlot 15)"

# Still trading: the shop's caption shows (an ending would hide the shop and the HUD)
trading() { [ "$(brass "$1" $SHOPCAPTION)" -gt 40 ] || fail "the game left the town (shot $1)"; }

# Bought: the stack leaves the shop for the hold, and the doubloons on the HUD (22..232, 42..68) change
trade $((sx + 20)) $((sy + 20)) $((hx + 20)) $((hy + 20))
await bought 'trading bought; [ "$(filled bought "$hx" "$hy")" -gt 100 ] && [ "$(changed open bought 210 26 22 42)" -gt 20 ]' ||
	fail "dragging shop slot $source into the hold bought nothing ($(filled bought "$hx" "$hy") pixels in the hold's slot, $(changed open bought 210 26 22 42) in the gold)"
[ "$(filled bought "$sx" "$sy")" -lt 40 ] || fail "the bought stack is still in the shop"

# Sold back: the hold's slot empties, the shop's fills and the gold changes again
trade $((hx + 20)) $((hy + 20)) $((sx + 20)) $((sy + 20))
await sold 'trading sold; [ "$(filled sold "$hx" "$hy")" -lt 40 ] && [ "$(changed bought sold 210 26 22 42)" -gt 20 ]' ||
	fail "dragging the stack back sold nothing ($(filled sold "$hx" "$hy") pixels in the hold's slot, $(changed bought sold 210 26 22 42) in the gold)"
[ "$(filled sold "$sx" "$sy")" -gt 100 ] || fail "the sold stack did not arrive in the shop"

# The tooltip of each of the shop's stacks, pulled back against the window's right edge: its top
# rim (the panels' slate line) spans its width. The town's produce has a name too long for the width
# the tooltip is laid out with (250): that tooltip widens to its longest line
rim() { pixels "$1" 388 1 560 "$2" "r>0.2 && r<0.3 && g>0.3 && g<0.4 && b>0.4 && b<0.5"; }
widest=0
for i in $(seq 0 35); do
	read -r x y <<< "$(shopSlot "$i")"
	[ "$(filled sold "$x" "$y")" -gt 100 ] || continue
	xdotool mousemove --window "$wid" $((x + 20)) $((y + 20))
	drawn 3
	shot "tip-$i"
	width=$(rim "tip-$i" $((y + 20 + 16)))
	[ "$width" -gt "$widest" ] && widest=$width
done
rest
[ "$widest" -gt 255 ] || fail "no tooltip in the shop was widened for the produce's long name (widest rim $widest pixels; shots tip-*)"

grep -q "Error" "$LOG" && fail "errors while trading"
echo "trade test passed"
