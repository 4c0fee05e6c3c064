#!/usr/bin/env bash
# Whole-program test: a player clicks the help window's text box, types a ship's name and sees it
# drawn; Return makes the name the window's caption.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"

start_game "$OUT/textbox_game.log"
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$OUT/textbox_game.log"; exit 1; }

# Window pixels: the help window at (698..938, 10..174); its text box at (706..930, 108..130),
# the caption bar at (698..938, 10..36). Text in the box is near-white on a near-black field.
shot() { xwd -silent -id "$wid" | convert xwd:- "$OUT/$1"; }
# Pixels of a region whose red, green and blue all pass a level: light text
light() { convert "$OUT/$1" -crop "$2" +repage -fx "(r>0.7&&g>0.7&&b>0.7)?1:0" -format "%[fx:int(mean*w*h+0.5)]" info:; }
# Brass caption text: strong red and green, little blue
brass() { convert "$OUT/$1" -crop "$2" +repage -fx "(r>0.7&&g>0.55&&b<0.55)?1:0" -format "%[fx:int(mean*w*h+0.5)]" info:; }
# F1 brings up the help window with the text box
sleep 1
xdotool keydown --window "$wid" F1; sleep 0.3; xdotool keyup --window "$wid" F1
BOX="214x16+712+111"
CAPTION="200x26+700+10"
deadline=$((SECONDS + 40))
while :; do
	shot textbox_start.png
	# The field's near-black fill
	read -r r g b <<< "$(convert "$OUT/textbox_start.png" -format "%[fx:int(255*p{900,119}.r)] %[fx:int(255*p{900,119}.g)] %[fx:int(255*p{900,119}.b)]" info:)"
	[ "$r" -lt 60 ] && [ "$g" -lt 60 ] && [ "$b" -lt 70 ] && break
	[ "$SECONDS" -ge "$deadline" ] && { echo "FAIL: no text box drawn ($r $g $b)"; cat "$OUT/textbox_game.log"; exit 1; }
	sleep 0.5
done
if grep -q "Error" "$OUT/textbox_game.log"; then echo "FAIL: the GUI file reported errors"; cat "$OUT/textbox_game.log"; exit 1; fi
empty=$(light textbox_start.png "$BOX")
captionBefore=$(brass textbox_start.png "$CAPTION")

# Focus it and type, one key at a time as a person would
# The button is held across a few steps: the GUI reads the mouse once a step
xdotool mousemove --window "$wid" 760 119
sleep 0.3
xdotool mousedown 1
sleep 0.3
xdotool mouseup 1
sleep 0.5
xdotool type --delay 150 "Sea Sparrow"
typed=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot textbox_typed.png
	count=$(light textbox_typed.png "$BOX")
	if [ "$count" -gt $((empty + 60)) ]; then typed=1; break; fi
done
[ -n "$typed" ] || { echo "FAIL: the typed name was not drawn in the box (light pixels $empty before, $count after)"; exit 1; }

# Backspace takes the last letters away again: fewer light pixels
xdotool key --delay 150 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
sleep 0.8
shot textbox_erased.png
erased=$(light textbox_erased.png "$BOX")
[ "$erased" -lt "$count" ] && [ "$erased" -gt "$empty" ] || { echo "FAIL: Backspace did not erase (before $count, after $erased)"; exit 1; }

# Return names the window: a longer brass caption than "Sail"
xdotool key Return
renamed=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot textbox_named.png
	captionAfter=$(brass textbox_named.png "$CAPTION")
	# "Sea " is not longer than "Sail": only a change is required
	if [ "$captionAfter" -ne "$captionBefore" ]; then renamed=1; break; fi
done
[ -n "$renamed" ] || { echo "FAIL: Return did not rename the window (caption pixels $captionBefore, $captionAfter)"; exit 1; }

kill "$game"
echo "text box test passed"
