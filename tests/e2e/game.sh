#!/usr/bin/env bash
# Whole-program test of the game as a player meets it: the title screen shows; a key starts; holding
# W sails the ship (the view changes); M opens the chart and I the hold; "give jewels" typed into the
# console puts jewels into the hold's panel; closing the window ends the program with code 0.
# Screenshots are kept as game-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/game-e2e.log"
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$LOG"; exit 1; }

start_game "$LOG"
[ -n "$wid" ] || fail "no window"
xdotool windowmove --sync "$wid" 0 0 windowfocus --sync "$wid" mousemove --window "$wid" 940 525 || fail "cannot focus the window"

# A key held for a few frames, as a player presses it
tap() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; }
shot() { xwd -silent -id "$wid" | convert xwd:- "$OUT/game-$1.png"; }
channel() { convert "$OUT/game-$1.png" -format "%[fx:int(255*p{$2,$3}.$4)]" info:; }
rgb() { echo "$(channel "$1" "$2" "$3" r) $(channel "$1" "$2" "$3" g) $(channel "$1" "$2" "$3" b)"; }
# Pixels that differ between two shots in a region: shot, shot, width, height, x, y
changed() { convert "$OUT/game-$1.png" "$OUT/game-$2.png" -compose difference -composite \
	-crop "$3x$4+$5+$6" +repage -colorspace gray -threshold 8% -format "%[fx:int(mean*w*h+0.5)]" info:; }
# Brass-yellow pixels (the title's lettering) in a region: shot, width, height, x, y
brass() { convert "$OUT/game-$1.png" -crop "$2x$3+$4+$5" +repage -fx "(r>0.8 && g>0.6 && b<0.55) ? 1 : 0" \
	-colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:; }
await() {
	local deadline=$((SECONDS + 40))
	while :; do
		shot "$1"
		eval "$2" && return 0
		[ "$SECONDS" -lt "$deadline" ] || return 1
		sleep 0.4
	done
}

# The title: "Sail" in brass lettering over a navy panel in the upper middle (224..724, 90..210), and
# the instructions with the steel-blue "Set sail" button (414..534, 420..450)
titled() { [ "$(rgb "$1" 424 435)" = "43 69 96" ]; }
await title 'titled title && [ "$(brass title 500 60 224 100)" -gt 300 ]' || fail "no title screen ($(brass title 500 60 224 100) brass pixels)"
grep -q "Error" "$LOG" && fail "errors while loading"

# A key starts: the title goes, the HUD shows
tap s
await started '! titled started' || fail "a key did not start the game"
sleep 1
shot still

# Holding W raises the sail: the ship moves on and the camera with it, so the islands shift
xdotool keydown w; sleep 4; xdotool keyup w
await sailed '[ "$(changed still sailed 948 533 0 0)" -gt 20000 ]' || fail "holding W did not move the view"

# M opens the chart: its sea-blue panel with a brass rim fills the middle, and the coasts are drawn on
# it in brown lines (the see-through panel lets the moving sea show, so the lines are counted)
coast() { convert "$OUT/game-$1.png" -crop 600x300+170+100 +repage -fx "(r>0.4 && r<0.68 && g>0.28 && g<0.5 && b<0.2 && r>g+0.08) ? 1 : 0" \
	-colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:; }
tap m
await map '[ "$(channel map 470 60 b)" -gt 90 ] && [ "$(channel map 470 60 r)" -lt 60 ] && [ "$(coast map)" -gt 1000 ]' ||
	fail "M did not open the chart ($(rgb map 470 60), $(coast map) coast pixels)"
tap m
sleep 1

# I opens the hold: the panel at the top right with its caption
tap i
await inventory '[ "$(brass inventory 180 24 668 12)" -gt 40 ]' || fail "I did not open the hold"

# The console's "give" adds jewels: a red gem appears in one of the hold's slots
slotsRed() {
	local n=0 x y
	for row in 0 1 2 3; do for column in 0 1 2 3; do
		x=$((676 + column * 44 + 20)); y=$((48 + row * 44 + 10))
		read -r r g b <<< "$(rgb "$1" "$x" "$y")"
		[ "$r" -gt 150 ] && [ "$g" -lt 90 ] && [ "$b" -lt 110 ] && n=$((n + 1))
	done; done
	echo "$n"
}
before=$(slotsRed inventory)
xdotool key grave
sleep 1
xdotool type --delay 30 "give jewels"
xdotool key Return
sleep 0.5
xdotool key grave
await given '[ "$(slotsRed given)" -gt "$before" ]' || fail "give jewels did not show in the hold ($before -> $(slotsRed given) red slots)"

"$XCLOSE" "$wid"
for _ in $(seq 150); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "still running after close"
wait "$game"; code=$?
game=""
[ "$code" -eq 0 ] || fail "exit code $code"
echo "game test passed"
