#!/usr/bin/env bash
# Whole-program test of a stop at a town's pier: from the title the game starts, the console's "goto"
# lays the ship still across the end of Heron's Rest's pier, her side against it, and the town's shop
# and the hold open by themselves. With the panels closed the ship is seen at the pier's end from the
# sea. Screenshots are kept as pierend-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
private_data
LOG="$OUT/pierend-game.log"; SHOTS=pierend-

start_game
place_window
rest

set_sail

console "goto Heron's Rest"
printed "lies off Heron's Rest" || fail "goto did not move the ship"

# The shop at the right and the hold at the left, with their brass captions
await open '[ "$(brass open $SHOPCAPTION)" -gt 40 ] && [ "$(brass open $HOLDCAPTION)" -gt 40 ]' ||
	fail "stopped at the pier's end, the shop and the hold did not open ($(brass open $SHOPCAPTION), $(brass open $HOLDCAPTION) caption pixels)"

# Escape closes the panels: the harbour and the ship at its pier from the sea
key Escape
await harbour '[ "$(brass harbour $SHOPCAPTION)" -lt 10 ]' || fail "Escape did not close the shop"
view_settled harbour

grep -q "Error" "$LOG" && fail "errors at the pier"
echo "pier's end test passed"
