#!/usr/bin/env bash
# Whole-program test: the GUI from data/gui.xml is drawn over the scene; the title screen's "Set sail"
# button shows its pressed state while the mouse button is held on it and starts the game when released.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"

start_game "$OUT/gui_game.log"
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$OUT/gui_game.log"; exit 1; }

# Window pixels: the instructions panel sits in the middle (x 224..724, y 222..462), its "Set sail"
# button at (414..534, 420..450); the scene is blue sea at the sides.
shot() { xwd -silent -id "$wid" | convert xwd:- "$OUT/$1"; }
channel() { convert "$OUT/$1" -format "%[fx:int(255*p{$2,$3}.$4)]" info:; }
rgb() { echo "$(channel "$1" "$2" "$3" r) $(channel "$1" "$2" "$3" g) $(channel "$1" "$2" "$3" b)"; }
deadline=$((SECONDS + 40))
while :; do
	shot gui_start.png
	read -r r g b <<< "$(rgb gui_start.png 424 435)"
	# The button's normal fill: steel blue 0x2b4560
	[ "$r" -eq 43 ] && [ "$g" -eq 69 ] && [ "$b" -eq 96 ] && break
	[ "$SECONDS" -ge "$deadline" ] && { echo "FAIL: no button drawn over the scene ($r $g $b)"; exit 1; }
	sleep 0.5
done
grep -q "^Loading gui data/gui.xml" "$OUT/gui_game.log" || { echo "FAIL: data/gui.xml was not loaded"; cat "$OUT/gui_game.log"; exit 1; }
if grep -q "Error" "$OUT/gui_game.log"; then echo "FAIL: the GUI file reported errors"; cat "$OUT/gui_game.log"; exit 1; fi
# The window's navy panel, darker than the sea beside it
read -r pr pg pb <<< "$(rgb gui_start.png 232 300)"
read -r sr sg sb <<< "$(rgb gui_start.png 150 300)"
[ "$pb" -lt "$sb" ] && [ "$pr" -lt "$sr" ] || { echo "FAIL: no panel over the scene (panel $pr $pg $pb, sea $sr $sg $sb)"; exit 1; }

# Hold the left button on it: brass pressed state
xdotool mousemove --window "$wid" 424 435
sleep 0.3
xdotool mousedown 1
pressed=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot gui_pressed.png
	read -r r g b <<< "$(rgb gui_pressed.png 424 435)"
	# Brass 0xc8902f
	if [ "$r" -eq 200 ] && [ "$g" -eq 144 ] && [ "$b" -eq 47 ]; then pressed=1; break; fi
done
xdotool mouseup 1
[ -n "$pressed" ] || { echo "FAIL: the button did not show its pressed state ($r $g $b)"; exit 1; }

# Released on it: a click, and the title screen goes
deadline=$((SECONDS + 20))
gone=""
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot gui_closed.png
	# The sea shows again where the panel was
	read -r r g b <<< "$(rgb gui_closed.png 232 300)"
	if [ "$b" -ge $((pb + 30)) ]; then gone=1; break; fi
done
[ -n "$gone" ] || { echo "FAIL: the title screen stayed after the click ($r $g $b)"; exit 1; }

kill "$game"
echo "gui test passed"
