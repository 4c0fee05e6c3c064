#!/usr/bin/env bash
# Whole-program test: the data panel's list and tree, used as a player would. A click on a file
# row of the list turns it brass and names the file; a click on a folder's expand part in the tree
# shows that folder's files below it.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"

start_game "$OUT/lists_game.log"
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$OUT/lists_game.log"; exit 1; }

# Held for a moment: the game reads the mouse once a frame
press() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; }
shot() { xwd -silent -id "$wid" | convert xwd:- "$OUT/$1"; }
channel() { convert "$OUT/$1" -format "%[fx:int(255*p{$2,$3}.$4)]" info:; }
rgb() { echo "$(channel "$1" "$2" "$3" r) $(channel "$1" "$2" "$3" g) $(channel "$1" "$2" "$3" b)"; }
# Pixels of one colour (within 8 per channel) in a rectangle
count() {
	convert "$OUT/$1" -crop "$4x$5+$2+$3" +repage -fuzz 3% -fill white -opaque "$6" -fill black +opaque white \
		-format "%[fx:int(mean*w*h)]" info:
}

# The panel: window at (698, 182) under the help window, client at (706, 214); the tree's rows of
# 20 from (708, 216), the list's from (708, 372); the tree's root "data" is its first row
# F2 brings up the data panel
sleep 1
xdotool keydown --window "$wid" F2; sleep 0.3; xdotool keyup --window "$wid" F2
deadline=$((SECONDS + 40))
while :; do
	shot lists_start.png
	# The tree's dark inset beside its rows
	read -r r g b <<< "$(rgb lists_start.png 888 352)"
	[ "$r" -lt 30 ] && [ "$g" -lt 40 ] && [ "$b" -lt 50 ] && break
	[ "$SECONDS" -ge "$deadline" ] && { echo "FAIL: no data panel drawn ($r $g $b)"; exit 1; }
	sleep 0.5
done
if grep -q "Error" "$OUT/lists_game.log"; then echo "FAIL: the GUI reported errors"; cat "$OUT/lists_game.log"; exit 1; fi
brass=$(count lists_start.png 708 372 180 100 "#c8902f")
[ "$brass" -lt 50 ] || { echo "FAIL: a list row is chosen before any click ($brass)"; exit 1; }

# Click the list's second row ("gui.xml" among compositor.xml, gui.xml, items.def ...)
press 768 402
chosen=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot lists_row.png
	brass=$(count lists_row.png 708 392 180 20 "#c8902f")
	[ "$brass" -gt 1000 ] && { chosen=1; break; }
done
[ -n "$chosen" ] || { echo "FAIL: the clicked row did not turn brass ($brass brass pixels)"; exit 1; }
other=$(count lists_row.png 708 372 180 20 "#c8902f")
[ "$other" -lt 50 ] || { echo "FAIL: the first row turned brass too ($other)"; exit 1; }

# The tree shows data's folders collapsed: "models" is the first child, row 1 at y 236..256. Light
# text in the row below it before expanding belongs to "shaders"; after expanding "models" the row
# below holds "crate.qmf", one level further right, so the text there starts later.
textstart() {
	# Leftmost column of light text in a row band: trimmed to the text, the crop keeps its offset
	local x
	x=$(convert "$OUT/$1" -crop "180x16+708+$2" +repage -fuzz 3% -fill white -opaque "#e8eef4" -fill black +opaque white \
		-trim -format "%X" info: 2>/dev/null)
	x=${x#+}
	[ -n "$x" ] && echo $((708 + x)) || echo 999
}
before=$(textstart lists_row.png 258)
press $((708 + 18 + 9)) 246
expanded=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot lists_tree.png
	after=$(textstart lists_tree.png 258)
	[ "$after" -ge $((before + 12)) ] && [ "$after" -lt 999 ] && { expanded=1; break; }
done
[ -n "$expanded" ] || { echo "FAIL: the tree node did not expand (text at $before, then $after)"; exit 1; }

kill "$game"
echo "lists test passed"
