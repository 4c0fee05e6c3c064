#!/usr/bin/env bash
# Whole-program test of the left button on the sea, the pointer never moved: a quick click fires (the
# HUD's ammunition line changes) and leaves the ship lying across the view as she was, and so does one
# straight after a move; instant taps of Space fire; a press held still well off her, south of her,
# turns her toward the pointer, so she lies along the view. Screenshots are kept as stillhold-*.png in
# the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/stillhold-game.log"; SHOTS=stillhold-

# A shot between shots A and B: the HUD's ammunition line (x 14..244, y 62..84) changed, and its gold
# line above (y 36..58) did not, so the HUD still shows (a voyage's end hides it): shot_between A B
shot_between() { [ "$(changed "$1" "$2" 230 22 14 62 10%)" -ge 20 ] && [ "$(changed "$1" "$2" 230 22 14 36 10%)" -lt 10 ]; }

# Where the button goes down, south of the ship in the middle of the view (474, 266), far enough
# off her for most of the sail, short of the island in the lower right
AT="474 400"
# Width and height of the ship's timbers and canvas in the middle of the view: of what is warmer than
# the sea (the sea, the foam and the smoke are not), the largest patch over the middle (80, 60 of the
# cut). Only that one: a ship passing close by shows in the cut too. Gaps of a pixel are closed first,
# so that the bowsprit and the rigging, a pixel wide, stay part of her as she heels
ship() {
	pixq components "$OUT/${SHOTS-}$1.png" 160 120 394 206 "r > b + 0.12 && g > b" closed |
		awk '$3 <= 80 && 80 < $3 + $1 && $4 <= 60 && 60 < $4 + $2 && $5 > best { best = $5; found = $1 " " $2 } END { print found }'
}
# She lies across the view (bow east or west), or along it (bow north or south): shot
across() { local w h; read -r w h <<< "$(ship "$1")"; [ -n "${h:-}" ] && [ "$w" -gt $((h + 10)) ]; }
along() { local w h; read -r w h <<< "$(ship "$1")"; [ -n "${h:-}" ] && [ "$h" -gt $((w + 10)) ]; }
# She bobs, rolling and pitching through a turn of its own in a little more than three seconds of the
# game, and at its far ends she looks nearly as deep as long: across_in_a_roll SHOT takes shot SHOT ten
# frames apart until she lies across the view in one, for 200 frames at most (each drawn frame is at
# least one step of a sixtieth: more than one roll)
across_in_a_roll() {
	local frames=0
	while :; do
		shot "$1"
		across "$1" && return 0
		[ "$frames" -lt 200 ] || return 1
		drawn 10 || return 1
		frames=$((frames + 10))
	done
}

start_game
place_window $AT
await title 'titled title' || fail "no title screen"
# S: the sail stays furled, so the ship lies still where the game put her, bow to the east
tap s
await started '! titled started' || fail "a key did not start the game"
# Food for a slow run. The voyage's clock runs while the test looks, faster against the frames the
# busier the machine (up to six steps a frame), and the four stacks aboard last some two and a half
# minutes of it: a crew starved ends the voyage, and no press steers her then
console "give food" "give food" "give food"
view_settled before
across_in_a_roll before || fail "the ship does not lie across the view at the start ($(ship before))"

# A quick click fires: the HUD's ammunition line (x 14..244, y 62..84) changes; she does not turn. A
# turn would have begun by 60 frames (a second of the game) and ended by 120, with her along the view,
# where her bobbing never makes her look across
xdotool click 1
await fired '[ "$(changed before fired 230 22 14 62 10%)" -ge 20 ]' || fail "a quick click did not fire"
drawn 120
across_in_a_roll clicked || fail "a quick click turned the ship ($(ship clicked) across and down)"

# A quick click straight after a move, as a person moving and clicking quickly makes it, fires and
# turns nothing: the move came before the press. Further south, where a turn would leave her along
xdotool mousemove --window "$wid" 474 480 click 1
await moved 'shot_between clicked moved' || fail "a quick click straight after a move did not fire"
drawn 120
across_in_a_roll moveclicked || fail "a quick click straight after a move turned the ship ($(ship moveclicked) across and down)"

# Space tapped quicker than a step fires, each of three taps (the guns reload within a second of the game)
last=moveclicked
for n in 1 2 3; do
	focus
	xdotool key space
	await "space$n" "shot_between $last space$n" || fail "instant Space tap $n did not fire"
	last=space$n
	drawn 60
done
xdotool mousemove --window "$wid" $AT

# The button held there without a move: after its half second she turns toward the pointer, south,
# and lies along the view. Awaited with the button held, however slowly the game draws meanwhile
xdotool mousedown 1
if ! await held 'along held'; then
	seen=$(ship held)
	xdotool mouseup 1
	fail "a press held still south of the ship did not turn her toward it, to lie along the view, within $DEADLINE s (last seen ${seen:-not found} across and down$(grep -m1 "^The voyage ends" "$LOG" | sed 's/^/; /'))"
fi
xdotool mouseup 1
grep -q "Error" "$LOG" && fail "errors while playing"
echo "still hold test passed (the ship $(ship before) before, $(ship held) held)"
