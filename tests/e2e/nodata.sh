#!/usr/bin/env bash
# Whole-program test: started from a folder without data/, the program says on standard output and in
# its console, which opens by itself, which folder it looked for, says once that the graph "Main" is
# missing, still draws, and closes with 0. Screenshots are kept as nodata-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/nodata-game.log"; SHOTS=nodata-

private_folder
start_game
xdotool windowfocus --sync "$wid" || fail "cannot focus the window"

printed '^Start the game from the folder that holds data/$' || fail "no advice on where to start"
grep -qxF "Error: No game data found: there is no folder $PRIVATE/data" "$LOG" || fail "the folder looked for was not named"
grep -qxF "Start the game from the folder that holds data/" "$LOG" || fail "no advice on where to start"
# Without data/ there are no screens either: the console opens by itself on those lines, its text rows
# holding many more bright pixels than the bare scene below it
printed '^Press Escape to quit$' || fail "no word that the game cannot start"
await open '[ "$(bright open 948 380 0 0)" -gt $(($(bright open 948 130 0 400) + 1500)) ]' ||
	fail "the console shows no start-up report ($(bright open 948 130 0 400) bright pixels below it, $(bright open 948 380 0 0) in it)"
settled open 948 380 0 0 || fail "the window did not come to rest for shot open"
# Said once, however many frames were drawn meanwhile
[ "$(grep -c 'No compositor graph "Main"' "$LOG")" -eq 1 ] || fail "the missing graph was not reported exactly once"
# The longest line, naming the folder, reaches far to the right
[ "$(bright open 300 380 600 0)" -gt 100 ] || fail "the folder's line is not in the console"

close_game
echo "no-data test passed"
