#!/usr/bin/env bash
# Whole-program test of the mouse while the editor is shown: it is the editor's over the scene, and a
# game panel's over that panel. With the layout viewer open, a click on the chart over the ship picks
# nothing; a click on the ship picks her (her properties show) and fires nothing, and
# neither does the right button clicked on the sea nor the left one held there: the HUD's ammunition
# line stays as it was. With the editor closed the right button fires again. Screenshots are kept as
# editorclicks-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/editorclicks-game.log"; SHOTS=editorclicks-

# The HUD's ammunition line (x 14..244, y 62..84) against shot "before": pixels changed
ammo() { changed before "$1" 230 22 14 62 10%; }

start_game
place_window 300 470
await title 'titled title' || fail "no title screen"
# S: the sail stays furled, so the ship lies still in the middle of the view
tap s
await started '! titled started' || fail "a key did not start the game"
settled before 230 22 14 62 || fail "the window did not come to rest for shot before"

# F12 and the first tool button: the layout viewer at the right, clear of the ship
key F12
await editor '[ "$(changed before editor 172 42 256 8 3%)" -gt 1500 ]' || fail "F12 showed no tool panel"
click 335 29
await viewer '[ "$(bright viewer 200 20 670 136)" -gt 40 ]' || fail "the layout viewer did not open with its tree"
settled viewer 310 460 626 60 || fail "the window did not come to rest for shot viewer"

# One of the game's own panels over the scene takes its clicks: with the chart (M) over the ship, a
# click there picks nothing behind it
# (the chart's sand-coloured left edge, x 80, y 100..400; the game goes on meanwhile, so the scene
# behind is no reference)
chartEdge() { coloured "$1" 1 300 80 100 "#f2c46b"; }
key m
await chart '[ "$(chartEdge chart)" -gt 250 ]' || fail "M showed no chart over the editor"
click 474 266
drawn 10
shot through
[ "$(bright through 280 150 630 330)" -le 300 ] || fail "a click on the chart picked the ship behind it: her properties show"
key m
await nochart '[ "$(chartEdge nochart)" -lt 50 ]' || fail "M did not close the chart"

# A click on the ship in the middle of the view picks her: her transform shows in the viewer
click 474 266
await picked '[ "$(bright picked 280 150 630 330)" -gt 300 ]' || fail "a click on the ship did not pick her"
# The right button on the sea, and the left one held there for a second of the game
click 300 400 3
xdotool mousedown 1
drawn 60
xdotool mouseup 1
drawn 30
shot clicked
[ "$(ammo clicked)" -lt 10 ] || fail "clicks in the scene with the editor shown fired the cannons: the ammunition line changed in $(ammo clicked) pixels"

# Closed, the editor leaves the mouse to the game again: the right button fires
key F12
await closed '[ "$(changed viewer closed 310 460 626 60 3%)" -gt 60000 ]' || fail "F12 did not close the editor"
click 300 400 3
await fired '[ "$(ammo fired)" -ge 20 ]' || fail "the right button did not fire with the editor closed"
grep -q "Error" "$LOG" && fail "errors while playing"
echo "editor clicks test passed"
