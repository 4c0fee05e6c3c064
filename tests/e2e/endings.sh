#!/usr/bin/env bash
# Whole-program test of a game played to its end and started again: from the title screen the player
# opens the hold and drags every stack out over the sea; what may go overboard goes (food, shot,
# cannons), the doubloons and the crew come back. With no food aboard the crew starves at the next
# day: the "Starved" screen shows and the HUD goes. A left click starts again on the title screen.
# Screenshots are kept as endings-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/endings-game.log"
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$LOG"; exit 1; }

start_game "$LOG"
[ -n "$wid" ] || fail "no window"
# The pointer waits over open sea, away from every panel
rest() { xdotool mousemove --window "$wid" 300 470; }
xdotool windowmove --sync "$wid" 0 0 windowfocus --sync "$wid" || fail "cannot focus the window"
rest

shot() { xwd -silent -id "$wid" | convert xwd:- "$OUT/endings-$1.png"; }
channel() { convert "$OUT/endings-$1.png" -format "%[fx:int(255*p{$2,$3}.$4)]" info:; }
rgb() { echo "$(channel "$1" "$2" "$3" r) $(channel "$1" "$2" "$3" g) $(channel "$1" "$2" "$3" b)"; }
# Brass pixels (captions and banners) in a region: shot, width, height, x, y
brass() { convert "$OUT/endings-$1.png" -crop "$2x$3+$4+$5" +repage -fx "(r>0.8 && g>0.6 && b<0.55) ? 1 : 0" \
	-colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:; }
await() {
	local deadline=$((SECONDS + ${3:-40}))
	while :; do
		shot "$1"
		eval "$2" && return 0
		[ "$SECONDS" -lt "$deadline" ] || return 1
		sleep 0.4
	done
}
# The hold's 4 x 4 slots from (676, 48), 44 pixels apart
holdSlot() { echo "$((676 + $1 % 4 * 44)) $((48 + $1 / 4 * 44))"; }
# Pixels of a slot's picture that differ from the picture of the hold's last slot, empty at the start
filled() {
	convert "$OUT/endings-$1.png" -crop "32x32+$(($2 + 4))+$(($3 + 2))" +repage "$OUT/endings-slot.png"
	convert "$OUT/endings-full.png" -crop "32x32+$((676 + 3 * 44 + 4))+$((48 + 3 * 44 + 2))" +repage "$OUT/endings-empty.png"
	compare -metric AE -fuzz 10% "$OUT/endings-slot.png" "$OUT/endings-empty.png" null: 2>&1 | cut -d' ' -f1
}
stacks() {
	local n=0 i x y
	for i in $(seq 0 15); do
		read -r x y <<< "$(holdSlot "$i")"
		[ "$(filled "$1" "$x" "$y")" -gt 100 ] && n=$((n + 1))
	done
	echo "$n"
}
# Drags with the left button, held across several frames as a player holds it: x1 y1 x2 y2
drag() {
	xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.6
	xdotool mousedown 1; sleep 0.6
	xdotool mousemove --window "$wid" $((($1 + $3) / 2)) $((($2 + $4) / 2)); sleep 0.6
	xdotool mousemove --window "$wid" "$3" "$4"; sleep 0.6
	xdotool mouseup 1; sleep 0.6
}

# The title, with its brass lettering, and the steel-blue "Set sail" button (414..534, 420..450)
titled() { [ "$(rgb "$1" 424 435)" = "43 69 96" ] && [ "$(brass "$1" 500 60 224 100)" -gt 300 ]; }
await title 'titled title' || fail "no title screen"
xdotool keydown s; sleep 0.3; xdotool keyup s
await started '! titled started' || fail "a key did not start the game"
sleep 1

# The hold at the top right. I toggles it on every press, and a key held past the X server's repeat
# delay presses again, so it is tapped
xdotool key i
await full '[ "$(brass full 180 24 668 12)" -gt 40 ]' || fail "I did not open the hold"
sleep 1
shot full
before=$(stacks full)
[ "$before" -ge 5 ] || fail "the hold starts with $before stacks"

# Every stack dragged out and dropped over the open sea below the panels
for i in $(seq 0 14); do
	read -r x y <<< "$(holdSlot "$i")"
	[ "$(filled full "$x" "$y")" -gt 100 ] || continue
	drag $((x + 20)) $((y + 20)) 420 470
done
rest
sleep 1
shot thrown
# The doubloons and the crew are no cargo to throw away
after=$(stacks thrown)
[ "$after" -eq 2 ] || fail "$after of $before stacks left in the hold after throwing, not the doubloons and the crew"

# Without food the next day starves the crew: the banner "Starved" in brass (224..724, 196..256)
await starved '[ "$(brass starved 500 60 224 196)" -gt 200 ]' 60 || fail "the crew did not starve without food"
grep -q "Error" "$LOG" && fail "errors while playing"

# A left click on the sea starts again: the title screen returns
xdotool mousemove --window "$wid" 480 480; sleep 0.3
xdotool mousedown 1; sleep 0.4; xdotool mouseup 1
rest
await again 'titled again && [ "$(brass again 500 60 224 196)" -lt 50 ]' || fail "a click did not start again on the title screen"
echo "endings test passed"
