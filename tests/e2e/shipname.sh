#!/usr/bin/env bash
# Whole-program test: once the ship is named in the help window (F1, a name typed, Return), the name
# box gives up the keyboard: holding W then sets the lowered sail again (the view moves on) and types
# nothing into the box, which shows the name as it was. Screenshots: shipname-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/shipname-game.log"; SHOTS=shipname-

start_game
place_window 300 470
await title 'titled title' || fail "no title screen"
tap s
await started '! titled started' || fail "a key did not start the game"
# S held lowers the sail (a unit a second) until the ship lies still, so only W can move her on
xdotool keydown s
drawn 180
xdotool keyup s

# Inside the help window's name box (706..930, 108..130): its rim lets the sea show through
BOX="216 14 710 112"
key F1
click 818 119
xdotool type --delay 100 "Swift"
xdotool key Return
printed "^You command the Swift$" || fail "the ship was not named"
view_settled named

# W held: the ship sets sail and the view moves with her, or a letter lands in the box (then the test
# fails at once rather than waiting out the deadline)
xdotool mousemove --window "$wid" 300 470
xdotool keydown w
# (the waves alone change some 10000 to 20000 pixels in a few seconds; sailing 50000 and more)
await held '[ "$(changed named held 948 533 0 0)" -gt 35000 ] || [ "$(changed named held $BOX)" -gt 20 ]'; sailed=$?
xdotool keyup w
[ "$(changed named held $BOX)" -le 20 ] || fail "W went into the name box after Return ($(changed named held $BOX) pixels of it changed)"
[ "$sailed" -eq 0 ] || fail "holding W after naming the ship did not sail her"
grep -q "Error" "$LOG" && fail "errors: $(grep Error "$LOG")"
stop_game
echo "ship name test passed"
