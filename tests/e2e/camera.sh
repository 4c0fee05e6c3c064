#!/usr/bin/env bash
# Whole-program test of the game's camera: the wheel zooms on the player's ship; F frees the camera, and
# then dragging with the right button turns it and keys move it, each as a player does it on a private
# X server. Screenshots are kept as camera-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/camera-game.log"; SHOTS=camera-

start_game
place_window 474 266

# Pixels that differ between two whole shots
moved() { changed "$1" "$2" 948 533 0 0 3%; }
# Pixels of the ship's wooden hull round the middle of the view: clearly redder than blue
crate() { pixels "$1" 160 80 394 226 "(r-b)>0.15"; }
# The view at rest (the camera eases into place), kept as shot NAME: settle NAME
settle() { view_settled "$1"; }

# Leave the title screen with S, which keeps the sail down: the ship stays in the middle
await title '[ "$(level title 40 40 20 250)" -ge 60 ]'
tap s
await start '[ "$(crate start)" -gt 200 ]' || fail "no ship drawn"
settle start

# The wheel towards the player zooms out: the crate shrinks; away zooms in again
for _ in 1 2 3; do xdotool click 5; drawn 1; done
await zoomedout '[ "$(crate zoomedout)" -lt $(( $(crate start) * 8 / 10 )) ]' ||
	fail "the wheel does not zoom out ($(crate start) -> $(crate zoomedout) crate pixels)"
settle zoomedout
for _ in 1 2 3 4 5 6; do xdotool click 4; drawn 1; done
await zoomedin '[ "$(crate zoomedin)" -gt $(( $(crate zoomedout) * 12 / 10 )) ]' || fail "the wheel does not zoom in"
settle zoomedin

# F frees the camera. The sea's waves change some pixels all the time; moving the pointer without a
# button changes no more than they do, dragging with the right button turns the whole view
tap f
settle free
xdotool mousemove --window "$wid" 300 266; settle beforedrag
xdotool mousemove --window "$wid" 600 266; settle hovered
waves=$(moved beforedrag hovered)
xdotool mousedown 3; hold
for x in 560 520 480 440 400 360 320; do xdotool mousemove --window "$wid" $x 250; drawn 1; done
xdotool mouseup 3; hold
await turned '[ "$(moved hovered turned)" -gt $((waves * 2 + 20000)) ]' || fail "dragging with the right button does not turn the view ($waves changed by waves)"
settle turned

# A held key moves the free camera: held until it has (how far a moment takes depends on the machine)
xdotool keydown d
await panned '[ "$(moved turned panned)" -gt $((waves * 2 + 20000)) ]'; panned=$?
xdotool keyup d
[ "$panned" -eq 0 ] || fail "a held key does not move the camera"

close_game
echo "camera test passed"
