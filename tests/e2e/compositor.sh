#!/usr/bin/env bash
# Whole-program test of the compositor editor: F12 opens the editor's tool panel, its compositor button
# opens the editor with the game's graph; a compositor dragged out of the list becomes a node in the
# graph, and linking it recompiles the running chain and prints the graph under its name; F12 closes
# the editor and the game shows again. Screenshots are kept as compositor-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/compositor-e2e.log"; SHOTS=compositor-

start_game
place_window 940 525

# The graph view's near-black background under a point of the window
graphShown() { local r g b; read -r r g b <<< "$(rgb "$1" 400 400)"; [ "$r" -lt 20 ] && [ "$g" -gt 8 ] && [ "$b" -lt 35 ]; }

# The title screen's steel-blue "Set sail" button says the game is up
await game 'titled game' || fail "no title screen"
graphShown game && fail "the graph view shows before the editor was opened"

# F12: the tool panel along the top; the compositor's toggle button is its second
key F12
await panel 'grep -q "^------ EDITOR ------" "$LOG" && [ "$(changed game panel 160 30 258 10)" -gt 300 ]' || fail "F12 did not show the editor's panel"
click 369 28
await opened 'graphShown opened' || fail "the compositor button did not open the editor"
grep -q "Error" "$LOG" && fail "errors while opening the editor"

# The compositor "scene" (third row of the list) dragged into the graph becomes a node there
drag 80 356 140 342 260 342 380 342 450 342
await dropped '[ "$(changed opened dropped 240 60 370 317)" -gt 200 ]' || fail "dragging a compositor did not add a node"

# Its output linked to the input of "final" recompiles the running chain
drag 470 348 470 300 470 200 472 130 472 102
await linked 'grep -q "key=\"image\"" "$LOG" && grep -q "name=\"Main\"" "$LOG"' || fail "linking did not compile and print the graph"
grep -q "Compiled succesfully" "$LOG" || fail "the new graph did not compile"

# F12 again: the editor goes, the game (drawn through the new chain) shows
key F12
await closed '! graphShown closed && [ "$(changed opened closed 600 300 240 100)" -gt 5000 ]' || fail "F12 did not close the editor"
echo "compositor editor test passed"
