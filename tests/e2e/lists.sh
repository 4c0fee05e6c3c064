#!/usr/bin/env bash
# Whole-program test: the data panel's list, tree and filter, used as a player would. A click on a
# file row of the list turns it brass and names the file; a click on a folder's expand part in the
# tree shows that folder's files below it; text typed into the filter's field keeps only the files
# whose names hold it, and a kind chosen from its drop-down list keeps the files of that kind.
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
# 20 from (708, 216); the filter at (706, 350), its field 202 wide and its button at (908, 352);
# the list's rows of 20 from (708, 382); the tree's root "data" is its first row
# F2 brings up the data panel
sleep 1
xdotool keydown --window "$wid" F2; sleep 0.3; xdotool keyup --window "$wid" F2
deadline=$((SECONDS + 40))
while :; do
	shot lists_start.png
	# The tree's dark inset beside its rows
	read -r r g b <<< "$(rgb lists_start.png 888 330)"
	[ "$r" -lt 30 ] && [ "$g" -lt 40 ] && [ "$b" -lt 50 ] && break
	[ "$SECONDS" -ge "$deadline" ] && { echo "FAIL: no data panel drawn ($r $g $b)"; exit 1; }
	sleep 0.5
done
if grep -q "Error" "$OUT/lists_game.log"; then echo "FAIL: the GUI reported errors"; cat "$OUT/lists_game.log"; exit 1; fi
brass=$(count lists_start.png 708 382 180 90 "#c8902f")
[ "$brass" -lt 50 ] || { echo "FAIL: a list row is chosen before any click ($brass)"; exit 1; }

# Click the list's second row ("gui.xml" among compositor.xml, gui.xml, items.def ...)
press 768 412
chosen=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot lists_row.png
	brass=$(count lists_row.png 708 402 180 20 "#c8902f")
	[ "$brass" -gt 1000 ] && { chosen=1; break; }
done
[ -n "$chosen" ] || { echo "FAIL: the clicked row did not turn brass ($brass brass pixels)"; exit 1; }
other=$(count lists_row.png 708 382 180 20 "#c8902f")
[ "$other" -lt 50 ] || { echo "FAIL: the first row turned brass too ($other)"; exit 1; }

# The tree shows data's folders collapsed: the first child folder ("editor") is row 1 at y 236..256.
# Light text in the row below it before expanding belongs to the next folder; after expanding the
# first the row below holds its first file, one level further right, so the text there starts later.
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

# The filter: light text in a list row shows a file there. data/ holds three ".def" files and more
# than four files in all, so typing "def" leaves rows 0 to 2 and empties row 3; choosing ".pt", the
# fourth kind (.def, .mat, .png, .pt ...), from the drop-down fills rows 3 and 4 (the last one half
# shown) again with the five effects
light() { count "$1" 712 "$2" 170 16 "#e8eef4"; }
row() { echo $((382 + 20 * $1 + 2)); }
[ "$(light lists_tree.png "$(row 3)")" -gt 5 ] || { echo "FAIL: the list shows fewer than four files"; exit 1; }
field=$(count lists_tree.png 710 352 190 20 "#e8eef4")
press 800 362
sleep 0.5
xdotool type --delay 150 "def"
filtered=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot lists_typed.png
	typed=$(count lists_typed.png 710 352 190 20 "#e8eef4")
	if [ "$(light lists_typed.png "$(row 3)")" -eq 0 ] && [ "$(light lists_typed.png "$(row 2)")" -gt 5 ] && [ "$typed" -gt $((field + 10)) ]; then
		filtered=1; break
	fi
done
[ -n "$filtered" ] || { echo "FAIL: typing \"def\" did not filter the list (field $field then $typed light pixels)"; exit 1; }

press 918 362
sleep 0.5
shot lists_drop.png
# The dropped list lies over the file list; its rows are the font's line height (about 17)
press 800 $((376 + 3 * 17 + 8))
chosen=""
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
	sleep 0.3
	shot lists_kind.png
	if [ "$(light lists_kind.png "$(row 3)")" -gt 5 ] && [ "$(light lists_kind.png "$(row 4)")" -gt 2 ]; then chosen=1; break; fi
done
[ -n "$chosen" ] || { echo "FAIL: choosing \".pt\" from the filter's list did not show the five effects"; exit 1; }
if grep -q "Error" "$OUT/lists_game.log"; then echo "FAIL: the GUI reported errors"; cat "$OUT/lists_game.log"; exit 1; fi

kill "$game"
echo "lists test passed"
