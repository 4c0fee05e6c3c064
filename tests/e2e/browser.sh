# Sourced after display.sh by the whole-program tests of the editor's asset browser: its grid, what
# its items show, and the browser opened from the editor's tool panel.

# The browser window (236, 64) has its client at (244, 96); the grid starts 30 below, items 100 x 66
# four pixels apart, icons 40 x 40 at (30, 4) in each item; folders come first, by name. The folder
# icons' brass is #f0be46.
GRID_X=244; GRID_Y=126
# The middle of the grid's Nth item (from 0) in its first row: item N
item() { echo "$((GRID_X + 104 * $1 + 50)) $((GRID_Y + 33))"; }
folders() { coloured "$1" 540 140 $GRID_X $GRID_Y "#f0be46"; }
has_folders() { [ "$(folders "$1")" -gt 400 ]; }
# The picture icons' suns share the folders' brass: a handful of them stays well under one folder
no_folders() { [ "$(folders "$1")" -lt 100 ]; }
# The picture icon's green hill on the first item
picture() { [ "$(coloured "$1" 40 40 $((GRID_X + 30)) $((GRID_Y + 4)) "#5aa05a")" -gt 20 ]; }

# The question "Delete file" (354..594, 200..320) stands: the brass letters of its caption, which the
# context menu it comes from never has there (its lit Delete row is another colour and lies further left)
delete_asked() { [ "$(brass "$1" 100 16 358 204)" -gt 100 ]; }

# F12 opens the editor, and the browser's button on its tool panel shows the data folder. The button
# is one of the panel's (30 wide, 4 apart from x 320), the third when the editor lists its tools as it
# does now; another tool's window has no folder icons, so a button that opens one is pressed again
# to close it. BROWSER_BUTTON is then the middle of the browser's button, "X Y"
open_browser() {
	key F12
	await panel '[ "$(coloured panel 160 30 320 14 "#1d2e40")" -gt 200 ]' || fail "F12 showed no tool panel"
	local i x
	for i in 2 0 1 3; do
		x=$((320 + 34 * i + 15))
		click "$x" 29
		if await open 'has_folders open'; then
			BROWSER_BUTTON="$x 29"
			return 0
		fi
		click "$x" 29
	done
	fail "no button of the tool panel showed the data folder"
}
