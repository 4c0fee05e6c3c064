#!/usr/bin/env bash
# Whole-program test: once the ship is named in the help window (F1, a name typed, Return), the name
# box gives up the keyboard: holding W then sets the lowered sail again (the ship sails on) and types
# nothing into the box, which shows the name as it was. The window is headed with the ship's name,
# the sloop's own before she is named; a selection shows in the box only while it holds the keys.
# Where she lies is read from the chart (M), whose red marker moves only as she does: the sea's waves,
# the other ships and the days passing change the view whether she sails or not. Screenshots: shipname-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/shipname-game.log"; SHOTS=shipname-

# The ship's marker on the chart (788 x 453 from (80, 40)): "x y pixels"
boat() { centroid "$1" 788 453 80 40 "r>0.75 && g<0.4 && b<0.35"; }
# Whether the marker shows in two shots and its distance between them is below (lies) or above (apart)
# the one given: shot, shot, distance
distance() {
	local ax ay an bx by bn
	read -r ax ay an <<< "$(boat "$1")"
	read -r bx by bn <<< "$(boat "$2")"
	[ "$an" -gt 60 ] && [ "$bn" -gt 60 ] && awk -v ax="$ax" -v ay="$ay" -v bx="$bx" -v by="$by" -v d="$3" -v sign="$4" \
		'BEGIN { exit !(sign * ((ax - bx) ^ 2 + (ay - by) ^ 2 - d * d) > 0) }'
}
lies() { distance "$1" "$2" "$3" -1; }
apart() { distance "$1" "$2" "$3" 1; }

start_game
place_window 300 470
set_sail
tap m
await chart '[ "$(boat chart | cut -d" " -f3)" -gt 60 ]' || fail "M showed no ship's marker on the chart (saw $(boat chart))"

# S held lowers the sail until the ship lies still, so only W can move her on: her marker in the
# same place, to a tenth of a pixel, in shots twenty frames apart
xdotool keydown s
deadline=$((SECONDS + DEADLINE))
shot still
while :; do
	mv -f "$(shotfile still)" "$(shotfile still-before)"
	drawn 20 || fail "the game stopped drawing while the sail was lowered"
	shot still
	lies still-before still 0.1 && break
	[ "$SECONDS" -lt "$deadline" ] ||
		fail "awaited the ship lying still with S held for $DEADLINE s: her marker went from ($(boat still-before)) to ($(boat still)) in 20 frames"
done
xdotool keyup s
rm -f "$(shotfile still-before)"

# Inside the help window's name box (706..930, 108..130): its rim lets the chart show through
BOX="216 14 710 112"
# The caption's brass letters past where a short name ends (748..800): "Black Gull" reaches them
CAPTION="52 16 748 14"
key F1
await opened '[ "$(brass opened $CAPTION)" -gt 10 ]' || fail "the help window is not headed with the sloop's name (brass pixels $(brass opened $CAPTION))"
click 818 119
xdotool type --delay 100 "Swift"
xdotool key Return
printed "^You command the Swift$" || { shot unnamed; fail "the ship was not named (shot unnamed)"; }
settled named $BOX || fail "the name box did not come to rest after Return"
lies still named 0.1 || fail "the ship moved while she was named: her marker went from ($(boat still)) to ($(boat named))"
[ "$(brass named $CAPTION)" -le 2 ] || fail "the caption does not show the short new name (brass pixels $(brass named $CAPTION))"

# W held: the ship sets sail and her marker moves off, or a letter lands in the box (then the test
# fails at once rather than waiting out the deadline)
xdotool mousemove --window "$wid" 300 470
xdotool keydown w
await held 'apart named held 3 || [ "$(changed named held $BOX)" -gt 20 ]'; sailed=$?
xdotool keyup w
[ "$(changed named held $BOX)" -le 20 ] || fail "W went into the name box after Return ($(changed named held $BOX) pixels of it changed)"
[ "$sailed" -eq 0 ] || fail "holding W after naming the ship did not sail her (her marker from ($(boat named)) to ($(boat held)))"

# A selection shows only while the box holds the keyboard: the name dragged across is highlighted,
# and a click on the window's text, which takes the keyboard from the box, leaves no highlight
yellow() { pixels "$1" $BOX "r>0.4 && g>0.4 && b<0.2"; }
drag 712 119 900 119
await selected '[ "$(yellow selected)" -gt 40 ]' || fail "dragging across the name selected nothing (yellow pixels $(yellow selected))"
click 818 50
await unselected '[ "$(yellow unselected)" -eq 0 ]' || fail "the box shows a selection after letting go of the keyboard (yellow pixels $(yellow unselected))"
grep -q "Error" "$LOG" && fail "errors: $(grep Error "$LOG")"
stop_game
echo "ship name test passed"
