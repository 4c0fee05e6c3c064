#!/usr/bin/env bash
# Whole-program test: the editor's asset browser used as a person would. F12 opens the editor, the
# browser's button on the tool panel shows the data folder's items (folders first, brass icons), a
# typed filter keeps only matching files, a folder opens with a click and the "Root" crumb leads
# back, and a double click on a model opens its rendered preview. The game runs on a scratch copy of
# data/, so nothing it does can touch the repository. Screenshots: assets-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/assets-game.log"; SHOTS=assets-

private_data
start_game

# The browser window (236, 64) has its client at (244, 96); the grid starts 30 below, items 100 x 66
# four pixels apart, icons 40 x 40 at (30, 4) in each item. The folder icons' brass is #f0be46.
GRID_X=244; GRID_Y=126
folders() { coloured "$1" 540 140 $GRID_X $GRID_Y "#f0be46"; }
has_folders() { [ "$(folders "$1")" -gt 400 ]; }
# The picture icons' suns share the folders' brass: a handful of them stays well under one folder
no_folders() { [ "$(folders "$1")" -lt 100 ]; }

key F12
await panel '[ "$(coloured panel 160 30 320 14 "#1d2e40")" -gt 200 ]' || fail "F12 showed no tool panel"
grep -q "EDITOR" "$LOG" || fail "the editor was not built"

# The browser's button is one of the panel's (30 wide, 4 apart from x 320), the third when the
# editor lists its tools as it does now; another tool's window has no folder icons, so a button
# that opens one is pressed again to close it
found=""
for i in 2 0 1 3; do
	x=$((320 + 34 * i + 15))
	click "$x" 29
	if await open 'has_folders open' 30; then found=$x; break; fi
	click "$x" 29
done
[ -n "$found" ] || fail "no button of the tool panel showed the data folder"
grep -q "Error" "$LOG" && fail "the editor reported errors"

# A typed filter: no folder's name holds ".png", so only pictures stay
click 606 108
xdotool type --delay 150 ".png"
# (the game may take the typed letters a few frames apart: ".p" keeps effect files too)
# The picture icon's green hill shows on the first item
picture() { [ "$(coloured "$1" 40 40 $((GRID_X + 30)) $((GRID_Y + 4)) "#5aa05a")" -gt 20 ]; }
await filtered 'no_folders filtered && picture filtered' || no_folders filtered || fail "the filter kept the folders ($(folders filtered) brass pixels)"
picture filtered || fail "no picture shown under the filter"
for _ in 1 2 3 4; do key BackSpace; done
await unfiltered 'has_folders unfiltered' || fail "clearing the filter did not bring the folders back"

# The second folder is "models" (editor, models, shaders, textures): a click opens it, showing the crate
click $((GRID_X + 104 + 50)) $((GRID_Y + 33))
await models 'no_folders models' || fail "the models folder did not open"
[ "$(coloured models 40 40 $((GRID_X + 30)) $((GRID_Y + 4)) "#96aac8")" -gt 20 ] || fail "the crate's model icon is missing"
# Back by the first crumb, "Root", at the left of the bar
click $((GRID_X + 16)) 108
await root 'has_folders root' || fail "the Root crumb did not lead back"

# A double click on a model: its preview window shows the ship drawn into its own frame buffer
click 606 108
xdotool type --delay 150 "sloop"
await sloop 'no_folders sloop' || fail "the filter did not keep only the sloop"
before=$(bright sloop 180 140 380 150 85%)
click $((GRID_X + 50)) $((GRID_Y + 33))
click $((GRID_X + 50)) $((GRID_Y + 33))
await preview '[ "$(bright preview 180 140 380 150 85%)" -gt $((before + 300)) ]' ||
	fail "no model preview drawn ($before bright pixels before, $(bright preview 180 140 380 150 85%) after)"
grep -q "Open file: sloop.qmf" "$LOG" || fail "the double click did not open the file"
grep -q "Error" "$LOG" && fail "errors were reported"

# Nothing was written to the data folder
diff -r "$REPOSITORY/data" data >/dev/null || fail "the data folder changed"
stop_game
echo "asset browser test passed"
