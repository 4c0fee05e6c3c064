#!/usr/bin/env bash
# Whole-program test: the GUI from data/gui.xml is drawn over the scene; the title screen's "Set sail"
# button shows its pressed state while the mouse button is held on it and starts the game when released.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/gui_game.log"; SHOTS=gui_

start_game

# Window pixels: the instructions panel sits in the middle (x 224..724, y 222..462), its "Set sail"
# button at (414..534, 420..450); the scene is blue sea at the sides.
# The button's normal fill: steel blue 0x2b4560
await start '[ "$(rgb start 424 435)" = "43 69 96" ]' || fail "no button drawn over the scene ($(rgb start 424 435))"
grep -q "^Loading gui data/gui.xml" "$LOG" || fail "data/gui.xml was not loaded"
grep -q "Error" "$LOG" && fail "the GUI file reported errors"
# The window's navy panel, darker than the sea beside it
read -r pr pg pb <<< "$(rgb start 232 300)"
read -r sr sg sb <<< "$(rgb start 150 300)"
[ "$pb" -lt "$sb" ] && [ "$pr" -lt "$sr" ] || fail "no panel over the scene (panel $pr $pg $pb, sea $sr $sg $sb)"

# Hold the left button on it: brass pressed state
xdotool mousemove --window "$wid" 424 435; hold
xdotool mousedown 1
# Brass 0xc8902f
await pressed '[ "$(rgb pressed 424 435)" = "200 144 47" ]'; pressed=$?
xdotool mouseup 1
[ "$pressed" -eq 0 ] || fail "the button did not show its pressed state ($(rgb pressed 424 435))"

# Released on it: a click, and the title screen goes: the sea shows again where the panel was
await closed '[ "$(channel closed 232 300 b)" -ge $((pb + 30)) ]' || fail "the title screen stayed after the click ($(rgb closed 232 300))"

stop_game
echo "gui test passed"
