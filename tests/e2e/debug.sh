#!/usr/bin/env bash
# Whole-program test of the debug switch: the game as shipped draws no debug lines over the sea; "help"
# lists "debug", which draws them (the navy line, the spawn area and view outlines, the spawn markers)
# and switches them off again. The spawner's reports reach standard output all along.
# Screenshots are kept as debug-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/debug-game.log"; SHOTS=debug-

start_game
place_window 474 500

# Pixels of the debug lines' own colours, which nothing else in the game shows: the orange-red navy line
# and the yellow spawn markers, below the HUD (whose low food line is yellow too)
lines() { pixels "$1" 948 333 0 200 "(r>0.9 && g>0.2 && g<0.4 && b<0.25) || (r>0.9 && g>0.9 && b<0.2)"; }

# The console has slid away: its dark panel reaches down to row 400
closed() { [ "$(level "$1" 300 10 600 385)" -gt 30 ]; }
set_sail
# The camera freed (F) and drawn out by ten turns of the wheel: the navy's line and the spawn area's
# outline lie in view from the start, rather than once the line has come up to the ship
key f
for _ in $(seq 10); do xdotool click 5; drawn 1; done
printed '^Spawned ' || fail "no ship was spawned (no report line on standard output)"
view_settled shipped
[ "$(lines shipped)" -lt 5 ] || fail "debug lines are drawn in the game as shipped ($(lines shipped) pixels)"

# Food enough for a slow run: the lines are drawn while the game is played
console "give food"; console "give food"; console "give food"
console "help"
printed '^  debug - ' || fail "help does not list debug"
console "debug on"
printed '^Debug lines and reports on' || fail "debug on was not answered"
await shown 'closed shown && [ "$(lines shown)" -gt 100 ]' || fail "debug on drew no debug lines ($(lines shown) pixels)"
console "debug"
printed '^Debug lines and reports off' || fail "debug without a word did not switch off"
await hidden 'closed hidden && [ "$(lines hidden)" -lt 5 ]' || fail "debug did not hide the lines again ($(lines hidden) pixels)"

grep -q "Error" "$LOG" && fail "the game reported errors"
stop_game
echo "debug test passed"
