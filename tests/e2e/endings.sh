#!/usr/bin/env bash
# Whole-program test of a game played to its end and started again: from the title screen the player
# opens the hold and drags every stack out over the sea; what may go overboard goes (food, shot,
# cannons), the doubloons and the crew come back. With no food aboard the crew starves at the next
# day: the "Starved" screen shows and the HUD goes. A left click starts again on the title screen.
# Screenshots are kept as endings-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
# The hold's last slot is empty at the start, in the shot "full"
LOG="$OUT/endings-game.log"; SHOTS=endings-; EMPTY=full

start_game
place_window
rest

# Stacks in the hold: slots whose picture is not the empty one
stacks() {
	local n=0 i x y
	for i in $(seq 0 15); do
		read -r x y <<< "$(holdSlot "$i")"
		[ "$(filled "$1" "$x" "$y")" -gt 100 ] && n=$((n + 1))
	done
	echo "$n"
}

# The title, with its brass lettering, and the steel-blue "Set sail" button (414..534, 420..450)
title_shown() { titled "$1" && [ "$(brass "$1" 500 60 224 100)" -gt 300 ]; }
await title 'title_shown title' || fail "no title screen"
tap s
await started '! title_shown started' || fail "a key did not start the game"

# The hold at the top right: I toggles it on every press (the test server repeats no keys)
key i
await full '[ "$(brass full 180 24 668 12)" -gt 40 ]' || fail "I did not open the hold"
settled full 180 230 670 12 || fail "the window did not come to rest for shot full"
before=$(stacks full)
[ "$before" -ge 5 ] || fail "the hold starts with $before stacks"

# Every stack dragged out and dropped over the open sea below the panels
for i in $(seq 0 14); do
	read -r x y <<< "$(holdSlot "$i")"
	[ "$(filled full "$x" "$y")" -gt 100 ] || continue
	carry $((x + 20)) $((y + 20)) 420 470
done
rest
# The doubloons and the crew are no cargo to throw away
await thrown '[ "$(stacks thrown)" -eq 2 ]' ||
	fail "$(stacks thrown) of $before stacks left in the hold after throwing, not the doubloons and the crew"

# Without food the next day starves the crew: the banner "Starved" in brass (224..724, 196..256)
await starved '[ "$(brass starved 500 60 224 196)" -gt 200 ]' || fail "the crew did not starve without food"
grep -q "Error" "$LOG" && fail "errors while playing"

# A left click on the sea starts again: the title screen returns
click 480 480
rest
await again 'title_shown again && [ "$(brass again 500 60 224 196)" -lt 50 ]' || fail "a click did not start again on the title screen"
echo "endings test passed"
