#!/usr/bin/env bash
# Whole-program test of named pipes where data files are expected, which would hold the program in
# its open until something wrote to them. On a copy of data/ whose towns.def is a pipe the window
# shows the title, the file is named as refused, and "edit pipe.pt" (another pipe) is answered in the
# console while the game goes on drawing; a second copy with gui.xml and ships.def as pipes still
# opens its window and names both, the GUI in the console it opens by itself. The window's close button ends the program with 0 each time.
# Screenshots: pipes-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/pipes-game.log"; SHOTS=pipes-

# pipe FILE: the file in the private data/ replaced by a named pipe nothing writes to
pipe() {
	rm -f "data/$1"
	mkfifo "data/$1" && [ -p "data/$1" ] || fail "cannot make data/$1 a named pipe"
}
refused() { printed "^Error: Cannot read 'data/$1': not a regular file\$" || fail "data/$1 was not named as refused"; }

private_data
pipe towns.def
pipe pipe.pt
# (start_game fails when no window shows within the deadline: the program waiting on a pipe)
start_game
place_window
refused towns.def
await title 'titled title' || fail "no title screen"

# The console slides down over the top 400 rows; its newest line is just above the input line
# (0..948, 355..377)
key grave
await console '[ "$(level console 20 20 900 200)" -lt "$(level title 20 20 900 200)" ]' ||
	fail "the console did not open"
NEWEST="948 22 0 355"
settled asked $NEWEST || fail "the console did not come to rest for shot asked"
xdotool type --delay 60 "edit pipe.pt"
key Return
ANSWER="Error: Could not open data/pipe.pt: not a regular file"
printed "^${ANSWER//./\\.}\$" || fail "edit did not refuse the pipe (awaited \"$ANSWER\")"
refused pipe.pt
grep -q "^No file handlers for pipe\.pt$" "$LOG" && fail "edit said no handler knows pipe.pt"
# The answer shows, and the game goes on drawing after it
await answered '[ "$(changed asked answered $NEWEST)" -gt 300 ] && [ "$(bright answered $NEWEST)" -gt 250 ]' ||
	fail "the console did not show the answer: $(changed asked answered $NEWEST) pixels changed, $(bright answered $NEWEST) bright"
drawn 20 || fail "the game stopped drawing after edit pipe.pt"
close_game

# The GUI's layout and the ships' definitions as pipes: the window still shows and both are named,
# the GUI's in the console that opens by itself over the sea (the top 400 rows)
private_data
pipe gui.xml
pipe ships.def
LOG="$OUT/pipes-bare-game.log"
start_game
place_window
refused gui.xml
refused ships.def
printed '^Error: data/gui\.xml cannot be read \(not a regular file\)$' || fail "the console was not told why the GUI is missing"
await bare '[ "$(level bare 900 40 20 450)" -ge 40 ] && [ "$(level bare 900 40 20 150)" -lt "$(level bare 900 40 20 450)" ] &&
	[ "$(bright bare 948 44 0 333)" -gt 300 ]' ||
	fail "nothing drawn without the GUI, or no console open on the reason (sea $(level bare 900 40 20 450), panel $(level bare 900 40 20 150), $(bright bare 948 44 0 333) bright pixels in its newest lines)"
drawn 20 || fail "the game stopped drawing without the GUI"
close_game
echo "named pipes test passed"
