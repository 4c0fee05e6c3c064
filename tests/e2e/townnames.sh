#!/usr/bin/env bash
# Whole-program test of a towns.def saved with a byte-order mark, as some editors save, and lines that
# would name towns nobody sees: on a copy of data/ whose towns.def starts with the mark, "goto" in the
# console finds the town of the first line; the line of spaces and zero-width characters, the one
# holding a direction control and the spaces that end a line too long for one name are named as skipped. The window's close button ends the program with 0.
# Screenshots: townnames-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/townnames-game.log"; SHOTS=townnames-

private_data
# The first name after the mark, and a long one; every other island is named "Town"
printf '\xef\xbb\xbfBomport\n \xe2\x80\x8b \n\xe2\x80\xaeTrop\nLongreach%591s\n' '' > data/towns.def
start_game
place_window
printed '^Warning: data/towns\.def line 2 is not a name: it has no visible character; the line is skipped$' ||
	fail "the line without a visible character was not named"
printed '^Warning: data/towns\.def line 3 is not a name: the character U\+202E at column 1 is not text; the line is skipped$' ||
	fail "the line with a direction control was not named"
printed '^Warning: data/towns\.def line 4, columns 512 to 600, is not a name: it has no visible character; those columns are skipped$' ||
	fail "the spaces past a name's 511 bytes were not named"
await title 'titled title' || fail "no title screen"

key grave
await console '[ "$(level console 20 20 900 200)" -lt "$(level title 20 20 900 200)" ]' || fail "the console did not open"
xdotool type --delay 40 "goto Bomport"
key Return
printed '^The .* lies off Bomport$' || fail "goto did not find the town of the first line"
grep -q "no town named" "$LOG" && fail "goto said there is no such town"
close_game
echo "town names test passed"
