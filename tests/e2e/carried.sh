#!/usr/bin/env bash
# Whole-program test of a stack carried out of the hold over the sea: a press on a slot is the hold's
# until it is let go, so the ship lying still does not steer toward the pointer while the stack is
# held out there, neither when the pointer leaves the slot steps after the press nor when it leaves
# within the step of the press (a slow frame). The button held on the sea itself, away from any panel,
# does steer her. The doubloons are carried, which never go overboard: the hold stays as it was.
# Screenshots are kept as carried-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
private_data
# The hold's last slot is empty at the start, in the shot "open"
LOG="$OUT/carried-game.log"; SHOTS=carried-; EMPTY=open

start_game
place_window
rest

# Where the stack is held, over open sea at the lower right, far enough from the ship in the middle
# that a button held there would set full sail toward it
SEAX=850; SEAY=450
# How far the view moved between two shots: cells of the view right of the panels (250..800, 0..533,
# short of where the stack is held), taken at a tenth of their size so that the sea's small waves even
# out, that differ by over 8%. Islands and other ships shift as the ship sails on and turns.
moved() { pixq changedscaled "$OUT/${SHOTS-}$1.png" "$OUT/${SHOTS-}$2.png" 550 533 250 0 10% 8%; }
# The doubloons' gold under the pointer where the stack is held: shot
carried() { brass "$1" 44 44 $((SEAX - 22)) $((SEAY - 22)); }
# Frames a stack stays held over the sea: at least a second and a half of the game at sixty steps a
# second. The button held on the sea moves the view past the limit within about 40 frames.
HELD=90

await title 'titled title' || fail "no title screen"
# S: the sail stays furled, so the ship lies still unless something steers her
tap s
await started '! titled started' || fail "a key did not start the game"
key i
await open '[ "$(brass open $HOLDCAPTION)" -gt 40 ]' || fail "I did not open the hold"
view_settled before

# How far the view moves by itself (waves, other ships) while a stack would be held
drawn $HELD
shot still
noise=$(moved before still)
limit=$((2 * noise + 150))

read -r sx sy <<< "$(holdSlot 0)"
x=$((sx + 20)); y=$((sy + 20))
# Ways to carry the doubloons from their slot to the sea, the pointer over the slot: pressed, held, and
# carried out through the middle of the way in steps of their own; or pressed and carried out at once,
# within one step
slowly() {
	xdotool mousedown 1; hold
	xdotool mousemove --window "$wid" $(((x + SEAX) / 2)) $(((y + SEAY) / 2)); hold
	xdotool mousemove --window "$wid" "$SEAX" "$SEAY"
}
atonce() { xdotool mousedown 1 mousemove --window "$wid" "$SEAX" "$SEAY"; }
# holds WAY: carries the doubloons that way, holds them over the sea and checks that the view stayed
# where it was before the press; then lets go
holds() {
	rest
	view_settled "$1-before"
	xdotool mousemove --window "$wid" "$x" "$y"; hold
	"$1"
	drawn $HELD
	shot "$1"
	local gold drift
	gold=$(carried "$1"); drift=$(moved "$1-before" "$1")
	xdotool mouseup 1; hold
	[ "$drift" -le "$limit" ] || fail "the ship steered toward a stack held over the sea ($1: $drift cells of the view moved," \
		"by itself $noise; $gold gold pixels of the stack under the pointer)"
	[ "$gold" -gt 200 ] || fail "the doubloons were not carried over the sea ($1: $gold gold pixels under the pointer)"
}
holds slowly
holds atonce
rest
await back '[ "$(filled back "$sx" "$sy")" -gt 100 ]' || fail "the doubloons did not come back to their slot"

# The button held on the sea there steers her: the view moves on
view_settled lying
xdotool mousemove --window "$wid" "$SEAX" "$SEAY"; hold
xdotool mousedown 1
await steered '[ "$(moved lying steered)" -gt "$limit" ]'; steered=$?
xdotool mouseup 1
[ "$steered" -eq 0 ] || fail "the button held on the sea did not steer the ship ($(moved lying steered) cells of the view moved, by itself $noise)"
grep -q "Error" "$LOG" && fail "errors while playing"
echo "carried test passed (the view moved $noise cells by itself, $(moved lying steered) when steered)"
