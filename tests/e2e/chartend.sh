#!/usr/bin/env bash
# Whole-program test of an ending reached with the chart open. Three voyages: "goto" lays the ship off
# a town, three of the hold's four stacks of food are sold there, M opens the chart over the panels and
# the last stack, in the hold's first column left of the chart, is sold with the chart open. At the
# next day the crew starves: the chart closes and the "Starved" banner shows. A second later a click
# where the chart lay, then R, then Escape (after M, which leaves the chart closed) each bring the title
# back, as at an ending without the chart.
# Screenshots are kept as chartend-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
private_data
LOG="$OUT/chartend-game.log"; SHOTS=chartend-

start_game
place_window
rest

# The chart's panel (788 x 453 from (80, 40)): most of it its flat sea blue, which the sea of the view
# shows in a fifth of that area at most
charted() { [ "$(coloured "$1" 788 453 80 40 "#234A66")" -gt 250000 ]; }
# An end screen: its dark panel (224..724, 180..320), edges dark where the chart's would be light, with
# its brass banner (224..724, 196..256)
ending() { [ "$(brass "$1" 500 60 224 196)" -gt 200 ] && [ "$(level "$1" 480 8 234 184)" -lt 50 ] && [ "$(level "$1" 480 8 234 304)" -lt 50 ]; }

# voyage N WAY: the Nth voyage, to starvation with the chart open, then WAY (click, r or Escape) a
# second after the end
voyage() {
	local n=$1 way=$2 i x y
	set_sail
	# No navy: its ships would sink her before the crew starves on a slow machine
	console "ships.navy.spawn.limit = 0" "ships.hunter.spawn.limit = 0" goto
	printed "lies off" "" "$n" || fail "goto did not move the ship on voyage $n"
	await open$n '[ "$(brass open'$n' $SHOPCAPTION)" -gt 40 ] && [ "$(brass open'$n' $HOLDCAPTION)" -gt 40 ]' ||
		fail "the shop and the hold did not open off the town on voyage $n"
	# A right click sells a stack whole: the food lies in the hold's second to fifth slots; the crew eats
	# from the fifth meanwhile, which holds eleven days of it
	for i in 1 2 3; do
		read -r x y <<< "$(holdSlot "$i")"
		click $((x + 20)) $((y + 20)) 3
	done
	rest
	key m
	await chart$n 'charted chart'$n || fail "M did not open the chart on voyage $n"
	read -r x y <<< "$(holdSlot 4)"
	click $((x + 20)) $((y + 20)) 3
	rest
	printed "^The voyage ends: " "" "$n" || fail "the crew did not starve on voyage $n"
	[ "$(grep -c "^The voyage ends: starved$" "$LOG")" -eq "$n" ] || fail "voyage $n ended otherwise than starved: $(grep "^The voyage ends" "$LOG" | tail -1)"
	await ended$n 'ending ended'$n || fail "the end screen did not show over the chart on voyage $n"
	! charted ended$n || fail "the chart stayed open at the end of voyage $n"
	# A second later (each drawn frame is at least one step of a sixtieth)
	drawn 60
	case $way in
	click) click 474 440 ;;
	Escape)
		# M leaves the chart closed over the end screen
		key m
		settled pressed$n 500 140 224 180 || fail "the end screen did not come to rest after M"
		ending pressed$n || fail "M brought the chart back over the end screen"
		key Escape ;;
	*) key "$way" ;;
	esac
	rest
	await again$n 'titled again'$n || fail "$way a second after the end with the chart open did not bring the title back on voyage $n"
	echo "voyage $n: starved with the chart open, the banner shown, $way started again"
}

voyage 1 click
voyage 2 r
voyage 3 Escape

grep -q "Error" "$LOG" && fail "errors while playing"
echo "chartend test passed"
