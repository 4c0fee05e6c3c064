#!/usr/bin/env bash
# Whole-program test of the asset browser's file actions, on a scratch copy of data/ holding two
# folders with a file of the same name: Delete on scratch/A/same.png, then, while the question is
# open, a walk to scratch/B and "Delete" removes A's file and leaves B's. Renames of B's file to a
# hidden name, to blanks and to a name ending in a space are refused with a line in the browser's
# window, and the file stays listed. A folder's menu offers Open alone, and its dim Delete asks nothing. Three names that differ only in what lies outside ASCII (caf.txt, "café.txt" in UTF-8 and
# "caf" with a Latin-1 é byte) are listed so that no two look alike. A duplicate of a name that
# leaves no room for a number says the name is too long; one that has room is a whole copy. The
# original renamed goes last in the grid and stays lit, not the file that took its place, until the
# pointer moves.
# scratch/B is a folder that cannot be synced (the fsfaults library at FSFAULTS, preloaded into the
# game, fails its syncs, as a network mount may): a duplicate and a new particle file there are made
# whole, but the console and the window's status line say that a crash may undo them, and neither is
# reported made. Screenshots: assetfiles-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/browser.sh"
LOG="$OUT/assetfiles-game.log"; SHOTS=assetfiles-

private_data
mkdir -p data/scratch/A data/scratch/B
cp data/editor/editors.png data/scratch/A/same.png
cp data/editor/editors.png data/scratch/B/same.png
[ -f "${FSFAULTS:-}" ] || fail "no fsfaults library at '${FSFAULTS:-}' to make data/scratch/B a folder that cannot be synced"
GAME_PRELOAD="${GAME_PRELOAD:+$GAME_PRELOAD }$FSFAULTS"
export FSFAULT_NO_SYNC="$PWD/data/scratch/B"
start_game

# About 190 brass pixels a folder: scratch shows two, the data folder five
two_folders() { local n; n=$(folders "$1"); [ "$n" -gt 300 ] && [ "$n" -lt 500 ]; }
# The context menu opens at the mouse, its rows 24 pixels apart: Open, Rename, Duplicate, Delete.
# Its lower rows cover the empty grid below the item (the first unless given; the folder holds one
# row of files): menu ROW [ITEM]
menu() {
	local x=$((GRID_X + 104 * ${2:-0}))
	shot nomenu
	click $(item "${2:-0}") 3
	await menu '[ "$(changed nomenu menu 40 56 $((x + 56)) 200)" -gt 500 ]' || fail "no context menu on item ${2:-0}"
	click $((x + 100)) $((GRID_Y + 33 + 12 + 24 * $1))
}

open_browser

# Folders: editor, models, scratch, shaders, textures; then A in scratch
click $(item 2)
await scratch 'two_folders scratch' || fail "the scratch folder did not open"
click $(item 0)
await inA 'no_folders inA && picture inA' || fail "scratch/A did not open with its picture"

# Delete asks first
shot asking
menu 3
await question 'delete_asked question' || fail "no question before deleting (awaited its caption)"
[ -f data/scratch/A/same.png ] || fail "the file went before the question was answered"

# While the question is open: the "scratch" crumb, then folder B, which holds a same.png too
click 342 104
await back 'two_folders back' || fail "the scratch crumb did not lead back"
click $(item 1)
await inB 'no_folders inB && picture inB' || fail "scratch/B did not open"
# The question's "Delete" button
click 424 292
printed "Deleted data/scratch/A/same\.png" || fail "the confirmed delete did not delete A's file (awaited its line)"
grep -q "Deleted data/scratch/B" "$LOG" && fail "B's file was deleted"
[ -f data/scratch/A/same.png ] && fail "A's file is still there"
[ -f data/scratch/B/same.png ] || fail "B's file is gone"

# Renames to a hidden name and to blanks are refused, in the console and in the window's status line
rename() {
	# (a global: the awaited condition runs inside await, with await's own arguments)
	step=$2
	shot "before$step"
	menu 1
	xdotool type --delay 150 "$1"
	key Return
	printed "Error: Cannot rename 'same.png' to '$1'" || fail "renaming to '$1' was not refused (awaited the error line)"
	await "after$step" '[ "$(changed "before$step" "after$step" 540 34 246 434)" -gt 30 ]' || fail "the window did not say why '$1' was refused"
}
rename ".same.png" hidden
rename "   " blank
rename "same.png " trailing
[ -f data/scratch/B/same.png ] || fail "a refused rename moved the file"
ls -A data/scratch/B | grep -qv '^same\.png$' && fail "a refused rename left another file"
await listed 'picture listed' || fail "the file is no longer listed"

# Names that differ only outside ASCII: each item's caption looks different from the others'
touch data/scratch/B/caf.txt "data/scratch/B/caf$(printf '\xc3\xa9').txt" "data/scratch/B/caf$(printf '\xe9').txt"
click 342 104
await again 'two_folders again' || fail "the scratch crumb did not lead back"
# A folder's menu offers Open alone: its Rename, Duplicate and Delete rows are drawn dim, and its
# Delete asks nothing
menu 3 0
# Light letters in the menu's row R (its text at 300..390, 16 high from 163 + 24 R); a file's menu
# has them in every row
row_lit() { pixels "$1" 90 16 300 $((163 + 24 * $2)) "r>0.7 && g>0.7 && b>0.7"; }
await foldermenu '[ "$(row_lit foldermenu 0)" -gt 20 ]' || fail "no Open row in the folder's menu"
for row in 1 2 3; do
	[ "$(row_lit foldermenu $row)" -eq 0 ] || fail "the folder's menu offers row $row: $(row_lit foldermenu $row) light pixels"
done
click $(item 1)
# (the pointer off the items: a highlighted item would differ for that alone)
xdotool mousemove --window "$wid" $((GRID_X + 300)) $((GRID_Y + 250)); hold
# Four items now: the three names and same.png, whose picture ends the row
await names '[ "$(coloured names 40 40 $((GRID_X + 104 * 3 + 30)) $((GRID_Y + 4)) "#5aa05a")" -gt 20 ]' || fail "scratch/B did not list the new names"
# (taken after the Delete row of the folder's menu was clicked)
delete_asked names && fail "Delete on a folder asked about deleting it"
grep -q "Cannot delete data/scratch/A" "$LOG" && fail "Delete was offered on a folder: $(grep "Cannot delete data/scratch/A" "$LOG")"
differ() { pixq differ "$(shotfile names)" 100 22 $((GRID_X + 104 * $1)) $((GRID_Y + 44)) "$(shotfile names)" $((GRID_X + 104 * $2)) $((GRID_Y + 44)) 10%; }
for pair in "0 1" "0 2" "1 2"; do
	n=$(differ $pair)
	[ "${n%.*}" -gt 20 ] 2>/dev/null || fail "items $pair look alike: $n pixels of their captions differ"
done

# A picture whose name fills all 255 bytes a folder allows, first in scratch/A: Duplicate finds no
# room for a number and says the name is too long, in the console and in the window
long=$(printf 'a%.0s' $(seq 251)).png
cp data/editor/editors.png "data/scratch/A/$long"
cp data/editor/editors.png data/scratch/A/pic.png
click 342 104
await again2 'two_folders again2' || fail "the scratch crumb did not lead back"
click $(item 0)
await inAagain 'no_folders inAagain && picture inAagain' || fail "scratch/A did not open with the long-named picture"
shot beforelong
menu 2
printed "Error: Cannot duplicate $long: the name is too long" || fail "duplicating a 255-byte name did not say the name is too long (awaited the error line)"
# The name loses its middle in the window: the reason stays at the end of the second row
await afterlong '[ "$(changed beforelong afterlong 540 34 246 434)" -gt 30 ] && [ "$(bright afterlong 100 16 686 452)" -gt 40 ]' ||
	fail "the window did not say why the duplicate was refused: $(bright afterlong 100 16 686 452) bright at the end of the second row"
[ "$(ls -A data/scratch/A | tr '\n' ' ')" = "$long pic.png " ] || fail "the refused duplicate left a file: $(ls -A data/scratch/A)"

# The second, pic.png, has room: its duplicate is a whole copy beside it, said in the console and
# listed third with its picture
menu 2 1
printed "Copy data/scratch/A/pic\.png -> data/scratch/A/pic_1\.png" || fail "the duplicate of pic.png was not made (awaited its line)"
cmp -s data/scratch/A/pic.png data/scratch/A/pic_1.png || fail "the duplicate differs from pic.png"
await copied '[ "$(coloured copied 40 40 $((GRID_X + 104 * 2 + 30)) $((GRID_Y + 4)) "#5aa05a")" -gt 20 ]' || fail "the duplicate is not listed with its picture"

# pic.png renamed goes last; pic_1.png takes its place under the still pointer, but the highlight
# stays on the renamed file
menu 1 1
xdotool type --delay 60 "zz.png"
key Return
printed "^Rename data/scratch/A/pic\.png -> data/scratch/A/zz\.png$" || fail "pic.png was not renamed (awaited its line)"
# The lit item's blue across the top of item N
lit() { pixels "$1" 90 10 $((GRID_X + 104 * $2 + 5)) $((GRID_Y + 2)) "b>0.3 && b<0.6 && r<0.35"; }
await renamedlit '[ "$(lit renamedlit 2)" -gt 500 ] && [ "$(lit renamedlit 1)" -lt 100 ]' ||
	fail "the highlight is not on the renamed file: $(lit renamedlit 2) lit pixels on zz.png, $(lit renamedlit 1) on pic_1.png"
# Moved, the pointer lights the file under it again
xdotool mousemove --window "$wid" $(item 1); hold
await pointed '[ "$(lit pointed 1)" -gt 500 ] && [ "$(lit pointed 2)" -lt 100 ]' ||
	fail "the file under the moved pointer is not lit: $(lit pointed 1) lit pixels on pic_1.png, $(lit pointed 2) on zz.png"

# In scratch/B, which cannot be synced: the duplicate of same.png (fourth, after the three names)
# and a new particle file. Each doubt is longer than a row of the status line (246..786, 434..468)
# and takes both its rows, where a line of success ("Copy ...", "New file: ...") takes the first
unsynced() { echo "^Error: Wrote 'data/scratch/B/$1', but a crash may undo it: cannot sync the folder 'data/scratch/B/': Input/output error\$"; }
doubt_shown() { [ "$(changed "$1" "$2" 540 34 246 434)" -gt 30 ] && [ "$(bright "$2" 300 16 246 452)" -gt 40 ]; }
click 342 104
await again3 'two_folders again3' || fail "the scratch crumb did not lead back"
click $(item 1)
await inBagain '[ "$(coloured inBagain 40 40 $((GRID_X + 104 * 3 + 30)) $((GRID_Y + 4)) "#5aa05a")" -gt 20 ]' || fail "scratch/B did not open with same.png fourth"
shot beforedup
menu 2 3
printed "$(unsynced 'same_1\.png')" || fail "the duplicate in scratch/B did not say that a crash may undo it"
grep -q "^fsfault: fsync .*/data/scratch/B refused" "$LOG" || fail "the folder's sync was not refused: the fault was not in force"
await dupdoubt 'doubt_shown beforedup dupdoubt' ||
	fail "the window did not say that a crash may undo the duplicate: $(changed beforedup dupdoubt 540 34 246 434) pixels changed, $(bright dupdoubt 300 16 246 452) bright in its second row"
cmp -s data/scratch/B/same.png data/scratch/B/same_1.png || fail "the doubted duplicate differs from same.png"
# New, then its one item, Particles, in the menu below the button (492..544, 0..24 in the client)
shot beforenew
click 762 108
await newmenu '[ "$(changed beforenew newmenu 100 40 736 120)" -gt 200 ]' || fail "New opened no menu"
click 776 132
printed "$(unsynced 'particles\.pt')" || fail "the new particle file in scratch/B did not say that a crash may undo it"
await newdoubt 'doubt_shown dupdoubt newdoubt' ||
	fail "the window did not say that a crash may undo the new file: $(changed dupdoubt newdoubt 540 34 246 434) pixels changed, $(bright newdoubt 300 16 246 452) bright in its second row"
[ "$(cat data/scratch/B/particles.pt)" = "system = { emitters = [] }" ] || fail "the new particle file holds '$(cat data/scratch/B/particles.pt)'"
grep -qE "^(Copy data/scratch/B|New file: )" "$LOG" && fail "a write a crash may undo was reported made: $(grep -E "^(Copy data/scratch/B|New file: )" "$LOG")"

rm -rf data/scratch
diff -r "$REPOSITORY/data" data >/dev/null || fail "the data folder changed"
stop_game
echo "asset file actions test passed"
