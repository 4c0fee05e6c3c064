#!/usr/bin/env bash
# Whole-program test: the editor's asset browser used as a person would. F12 opens the editor, the
# browser's button on the tool panel shows the data folder's items (folders first, brass icons), a
# typed filter keeps only matching files, a folder opens with a click and the "Root" crumb leads
# back, and a double click on a model opens its rendered preview. The game runs on a scratch copy of
# data/, so nothing it does can touch the repository. Screenshots: assets-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/browser.sh"
LOG="$OUT/assets-game.log"; SHOTS=assets-

private_data
start_game

open_browser
grep -q "EDITOR" "$LOG" || fail "the editor was not built"
grep -q "Error" "$LOG" && fail "the editor reported errors"

# A typed filter: no folder's name holds ".png", so only pictures stay
click 606 108
xdotool type --delay 150 ".png"
# (the game may take the typed letters a few frames apart: ".p" keeps effect files too)
await filtered 'no_folders filtered && picture filtered' || no_folders filtered || fail "the filter kept the folders ($(folders filtered) brass pixels)"
picture filtered || fail "no picture shown under the filter"
for _ in 1 2 3 4; do key BackSpace; done
await unfiltered 'has_folders unfiltered' || fail "clearing the filter did not bring the folders back"

# The second folder is "models" (editor, models, shaders, textures): a click opens it, showing the crate
click $(item 1)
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
click $(item 0)
click $(item 0)
await preview '[ "$(bright preview 180 140 380 150 85%)" -gt $((before + 300)) ]' ||
	fail "no model preview drawn ($before bright pixels before, $(bright preview 180 140 380 150 85%) after)"
grep -q "Open file: sloop.qmf" "$LOG" || fail "the double click did not open the file"
grep -q "Error" "$LOG" && fail "errors were reported"

# Nothing was written to the data folder
diff -r "$REPOSITORY/data" data >/dev/null || fail "the data folder changed"
stop_game
echo "asset browser test passed"
