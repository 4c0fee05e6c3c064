#!/usr/bin/env bash
# Whole-program test of trading as a player does it: the game is started from the title screen, the
# console's "give" adds doubloons and its "goto" lays the ship off Heron's Rest, where the town's shop
# and the hold open by themselves. A stack dragged from the shop into an empty slot of the hold is
# bought: the slot fills, the shop's slot empties and the gold on the HUD changes. Dragged back it is
# sold and the gold changes again. Screenshots are kept as trade-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/trade-game.log"
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$LOG"; exit 1; }

start_game "$LOG"
[ -n "$wid" ] || fail "no window"
# The pointer waits over open sea, away from every panel
rest() { xdotool mousemove --window "$wid" 300 470; }
xdotool windowmove --sync "$wid" 0 0 windowfocus --sync "$wid" || fail "cannot focus the window"
rest

shot() { xwd -silent -id "$wid" | convert xwd:- "$OUT/trade-$1.png"; }
channel() { convert "$OUT/trade-$1.png" -format "%[fx:int(255*p{$2,$3}.$4)]" info:; }
rgb() { echo "$(channel "$1" "$2" "$3" r) $(channel "$1" "$2" "$3" g) $(channel "$1" "$2" "$3" b)"; }
# Brass pixels (captions and the title's lettering) in a region: shot, width, height, x, y
brass() { convert "$OUT/trade-$1.png" -crop "$2x$3+$4+$5" +repage -fx "(r>0.8 && g>0.6 && b<0.55) ? 1 : 0" \
	-colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:; }
# Pixels that differ between two shots in a region: shot, shot, width, height, x, y
changed() { convert "$OUT/trade-$1.png" "$OUT/trade-$2.png" -compose difference -composite \
	-crop "$3x$4+$5+$6" +repage -colorspace gray -threshold 8% -format "%[fx:int(mean*w*h+0.5)]" info:; }
await() {
	local deadline=$((SECONDS + 40))
	while :; do
		shot "$1"
		eval "$2" && return 0
		[ "$SECONDS" -lt "$deadline" ] || return 1
		sleep 0.4
	done
}
# Slot corners: the shop's 6 x 6 slots from (384, 48), the hold's 4 x 4 from (676, 48), 44 pixels apart
shopSlot() { echo "$((384 + $1 % 6 * 44)) $((48 + $1 / 6 * 44))"; }
holdSlot() { echo "$((676 + $1 % 4 * 44)) $((48 + $1 / 4 * 44))"; }
# Pixels of a slot's picture that differ from the picture of an empty slot: shot, slot corner x, y.
# The empty reference is the hold's last slot in the shot "open"
emptyAt=$(holdSlot 15)
filled() {
	convert "$OUT/trade-$1.png" -crop "32x32+$(($2 + 4))+$(($3 + 2))" +repage "$OUT/trade-slot.png"
	convert "$OUT/trade-open.png" -crop "32x32+$((${emptyAt% *} + 4))+$((${emptyAt#* } + 2))" +repage "$OUT/trade-empty.png"
	compare -metric AE -fuzz 10% "$OUT/trade-slot.png" "$OUT/trade-empty.png" null: 2>&1 | cut -d' ' -f1
}
# Drags with the left button, held across several frames as a player holds it: x1 y1 x2 y2
drag() {
	xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.6
	xdotool mousedown 1; sleep 0.6
	xdotool mousemove --window "$wid" $((($1 + $3) / 2)) $((($2 + $4) / 2)); sleep 0.6
	xdotool mousemove --window "$wid" "$3" "$4"; sleep 0.6
	xdotool mouseup 1; sleep 0.6
	rest; sleep 0.6
}

titled() { [ "$(rgb "$1" 424 435)" = "43 69 96" ]; }
await title 'titled title' || fail "no title screen"
xdotool keydown s; sleep 0.3; xdotool keyup s
await started '! titled started' || fail "a key did not start the game"

# Doubloons enough for any stack of the shop and food for the time it takes, then off to the town. The
# hold's last slot stays empty: 10 stacks at the start and 5 given
xdotool key grave
sleep 1
for name in treasure treasure treasure food food; do xdotool type --delay 30 "give $name"; xdotool key Return; sleep 0.3; done
xdotool type --delay 30 "goto Heron's Rest"
xdotool key Return
sleep 0.5
xdotool key grave
grep -q "lies off Heron's Rest" "$LOG" || { sleep 2; grep -q "lies off Heron's Rest" "$LOG"; } || fail "goto did not move the ship"

# Both panels open with their brass captions: the shop in the middle, the hold at the right
await open '[ "$(brass open 270 24 378 12)" -gt 40 ] && [ "$(brass open 180 24 668 12)" -gt 40 ]' ||
	fail "the shop and the hold did not open ($(brass open 270 24 378 12), $(brass open 180 24 668 12) caption pixels)"
sleep 1
shot open

# The first of the shop's slots with goods in it
source=""
for i in $(seq 0 35); do
	read -r x y <<< "$(shopSlot "$i")"
	[ "$(filled open "$x" "$y")" -gt 100 ] && { source=$i; break; }
done
[ -n "$source" ] || fail "the shop has nothing to sell"
[ "$(filled open $emptyAt)" -eq 0 ] || fail "the reference slot is not empty"
read -r sx sy <<< "$(shopSlot "$source")"
read -r hx hy <<< "$(holdSlot 15)"

# Still trading: the shop's caption shows (an ending would hide the shop and the HUD)
trading() { [ "$(brass "$1" 270 24 378 12)" -gt 40 ] || fail "the game left the town (shot $1)"; }

# Bought: the stack leaves the shop for the hold, and the doubloons on the HUD (22..232, 42..68) change
drag $((sx + 20)) $((sy + 20)) $((hx + 20)) $((hy + 20))
await bought 'trading bought; [ "$(filled bought "$hx" "$hy")" -gt 100 ] && [ "$(changed open bought 210 26 22 42)" -gt 20 ]' ||
	fail "dragging shop slot $source into the hold bought nothing ($(filled bought "$hx" "$hy") pixels in the hold's slot, $(changed open bought 210 26 22 42) in the gold)"
[ "$(filled bought "$sx" "$sy")" -lt 40 ] || fail "the bought stack is still in the shop"

# Sold back: the hold's slot empties, the shop's fills and the gold changes again
drag $((hx + 20)) $((hy + 20)) $((sx + 20)) $((sy + 20))
await sold 'trading sold; [ "$(filled sold "$hx" "$hy")" -lt 40 ] && [ "$(changed bought sold 210 26 22 42)" -gt 20 ]' ||
	fail "dragging the stack back sold nothing ($(filled sold "$hx" "$hy") pixels in the hold's slot, $(changed bought sold 210 26 22 42) in the gold)"
[ "$(filled sold "$sx" "$sy")" -gt 100 ] || fail "the sold stack did not arrive in the shop"

grep -q "Error" "$LOG" && fail "errors while trading"
echo "trade test passed"
