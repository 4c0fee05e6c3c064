#!/usr/bin/env bash
# Whole-program test: the data panel's list, tree and filter, used as a player would. A click on a
# file row of the list turns it brass and names the file; a click on a folder's expand part in the
# tree shows that folder's files below it; text typed into the filter's field keeps only the files
# whose names hold it, and a kind chosen from its drop-down list keeps the files of that kind.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/lists_game.log"; SHOTS=lists_

start_game

# Brass (a chosen row's colour) in a region
chosen() { coloured "$1" "$2" "$3" "$4" "$5" "#c8902f"; }

# The panel: window at (698, 182) under the help window, client at (706, 214); the tree's rows of
# 20 from (708, 216); the filter at (706, 350), its field 202 wide and its button at (908, 352);
# the list's rows of 20 from (708, 382); the tree's root "data" is its first row
# F2 brings up the data panel
key F2
# The tree's dark inset beside its rows, under the brass caption "Data" (a blank window is as dark)
inset() { local r g b; read -r r g b <<< "$(rgb "$1" 888 330)"; [ "$r" -lt 30 ] && [ "$g" -lt 40 ] && [ "$b" -lt 50 ]; }
captioned() { [ "$(brass "$1" 60 20 704 185)" -gt 20 ]; }
await start 'captioned start && inset start' || fail "no data panel drawn ($(rgb start 888 330), $(brass start 60 20 704 185) caption pixels)"
grep -q "Error" "$LOG" && fail "the GUI reported errors"
brass=$(chosen start 180 90 708 382)
[ "$brass" -lt 50 ] || fail "a list row is chosen before any click ($brass)"

# Click the list's second row ("gui.xml" among compositor.xml, gui.xml, items.def ...)
click 768 412
await row '[ "$(chosen row 180 20 708 402)" -gt 1000 ]' || fail "the clicked row did not turn brass ($(chosen row 180 20 708 402) brass pixels)"
other=$(chosen row 180 20 708 382)
[ "$other" -lt 50 ] || fail "the first row turned brass too ($other)"

# The tree shows data's folders collapsed: the first child folder ("editor") is row 1 at y 236..256.
# Light text in the row below it before expanding belongs to the next folder; after expanding the
# first the row below holds its first file, one level further right, so the text there starts later.
textstart() {
	# Leftmost column of light text in a row band, or 999 for none
	local x=""
	read -r x _ <<< "$(pixq colourspan "$OUT/${SHOTS-}$1.png" 180 16 708 "$2" "#e8eef4")"
	[ -n "$x" ] && echo $((708 + x)) || echo 999
}
before=$(textstart row 258)
click $((708 + 18 + 9)) 246
expanded() { local after; after=$(textstart "$1" 258); [ "$after" -ge $((before + 12)) ] && [ "$after" -lt 999 ]; }
await tree 'expanded tree' || fail "the tree node did not expand (text at $before, then $(textstart tree 258))"

# The filter: light text in a list row shows a file there. data/ holds three ".def" files and more
# than four files in all, so typing "def" leaves rows 0 to 2 and empties row 3; choosing ".pt", the
# fourth kind (.def, .mat, .png, .pt ...), from the drop-down fills rows 3 and 4 (the last one half
# shown) again with the five effects
light() { coloured "$1" 170 16 712 "$2" "#e8eef4"; }
row() { echo $((382 + 20 * $1 + 2)); }
[ "$(light tree "$(row 3)")" -gt 5 ] || fail "the list shows fewer than four files"
# Light text in the filter's field
field() { coloured "$1" 190 20 710 352 "#e8eef4"; }
fieldBefore=$(field tree)
click 800 362
xdotool type --delay 150 "def"
await typed '[ "$(light typed "$(row 3)")" -eq 0 ] && [ "$(light typed "$(row 2)")" -gt 5 ] && [ "$(field typed)" -gt $((fieldBefore + 10)) ]' ||
	fail "typing \"def\" did not filter the list (field $fieldBefore then $(field typed) light pixels)"

click 918 362
settled drop 248 190 700 343 || fail "the window did not come to rest for shot drop"
# The dropped list lies over the file list; its rows are the font's line height (about 17)
click 800 $((376 + 3 * 17 + 8))
await kind '[ "$(light kind "$(row 3)")" -gt 5 ] && [ "$(light kind "$(row 4)")" -gt 2 ]' ||
	fail "choosing \".pt\" from the filter's list did not show the five effects"
grep -q "Error" "$LOG" && fail "the GUI reported errors"

stop_game
echo "lists test passed"
