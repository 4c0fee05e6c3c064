#!/usr/bin/env bash
# Whole-program test of the console's "edit" on a damaged particle file: on a copy of data/ whose
# cannon.pt has a syntax error, "edit cannon.pt" names the file and the line the parser stopped at,
# in the log and in the console, and never claims that no handler knows particle files; a file of a
# kind no handler knows still gets "No file handlers", and a bare "edit" or a name longer than a
# console line is told what is wrong with the name; a name that is no file gets "Error: No file"; a
# particle file past the bound of data files, or whose run stopped, is named with why and not opened.
# The window's close button ends the program
# with 0. Screenshots: editdamaged-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/editdamaged-game.log"; SHOTS=editdamaged-

private_data
# A slip of the keyboard in the flash's particle count
sed -i 's/^\(\t*\)count = 6$/\1count = * 6/' data/cannon.pt
grep -q "count = \* 6" data/cannon.pt || fail "could not damage the copy of cannon.pt"
echo "Notes, no game file" > data/notes.txt
{ printf 'x = ['; yes '0, ' | head -c 8000000 | tr -d '\n'; echo '0]'; } > data/big.pt
{ cat "$REPOSITORY/data/cannon.pt"; printf 'f = function(n) { return f(n + 1) }\nr = f(0)\n'; } > data/deep.pt
start_game
xdotool windowmove --sync "$wid" 0 0 || fail "cannot move the window"

await title '[ "$(channel title 20 266 b)" -ge 90 ]' || fail "nothing drawn"

# The console slides down over the top 400 rows
key grave
await console '[ "$(level console 20 20 900 200)" -lt "$(level title 20 20 900 200)" ]' ||
	fail "the console did not open"
# The answer is the console's newest line, just above the input line (0..948, 355..377); the
# console has come to rest before the shot it is compared with
NEWEST="948 22 0 355"
settled asked $NEWEST || fail "the window did not come to rest for shot asked"
xdotool type --delay 60 "edit cannon.pt"
key Return
# The effect is first read here: the parser names the line, and the answer gives the same one
ANSWER="Error: Could not open data/cannon.pt: parse error on line"
printed "^$ANSWER [0-9]+\$" || fail "edit did not blame the file (awaited \"$ANSWER N\")"
line=$(grep -m1 -E "^$ANSWER [0-9]+\$" "$LOG" | grep -oE "[0-9]+\$")
ANSWER="$ANSWER $line"
grep -q "^Error: Unexpected operator on line $line\$" "$LOG" || fail "the answer's line $line is not the parser's: $(grep "on line" "$LOG")"
grep -q "^No file handlers for cannon\.pt$" "$LOG" && fail "edit said no handler knows cannon.pt"
grep -q "^Open file: cannon\.pt$" "$LOG" && fail "the damaged file was reported open"
# The answer, about 60 letters, replaces the newest line
await answered '[ "$(changed asked answered $NEWEST)" -gt 300 ] && [ "$(bright answered $NEWEST)" -gt 250 ]' ||
	fail "the console did not show the answer: $(changed asked answered $NEWEST) pixels changed, $(bright answered $NEWEST) bright"

# A kind of file no handler knows is still said to be one
xdotool type --delay 60 "edit notes.txt"
key Return
printed "^No file handlers for notes\.txt$" || fail "edit of notes.txt did not say no handler knows it"
await other '[ "$(changed answered other $NEWEST)" -gt 300 ]' ||
	fail "the console did not show the answer for notes.txt: $(changed answered other $NEWEST) pixels changed"
[ "$(grep -c "^$ANSWER\$" "$LOG")" -eq 1 ] || fail "the damaged file was blamed more than once"

# A bare "edit" and a name longer than a console line holds are told what is wrong with the name,
# not that no handler knows its kind
xdotool type --delay 60 "edit"
key Return
printed '^Error: edit: no file named; "edit <file>" opens a file of the data folder$' || fail "a bare edit did not say no file was named"
await bare '[ "$(changed other bare $NEWEST)" -gt 300 ]' ||
	fail "the console did not show the answer to a bare edit: $(changed other bare $NEWEST) pixels changed"
# 300 letters and ".pt": the console takes 255 characters of the line, so ".pt" never arrives
xdotool type --delay 20 "edit $(printf 'a%.0s' $(seq 300)).pt"
key Return
printed '^Error: edit: the name is too long: a console line holds at most 255 characters$' || fail "the long name was not said to be too long"
await long '[ "$(changed bare long $NEWEST)" -gt 300 ]' ||
	fail "the console did not show the answer to the long name: $(changed bare long $NEWEST) pixels changed"
# A name that is no file of the data folder is said to be none
xdotool type --delay 60 "edit llll"
key Return
printed '^Error: No file data/llll$' || fail "edit of a missing file did not say there is no such file"
grep -q "^No file handlers for llll$" "$LOG" && fail "edit said no handler knows a file that is not there"
grep -q "^No file handlers for \(aaa\|$\)" "$LOG" && fail "edit said no handler knows the file: $(grep "^No file handlers" "$LOG")"
# A missing file of a kind a tool opens gets the same one answer, not the particle editor's refusal
xdotool type --delay 60 "edit nosuch.pt"
key Return
printed '^Error: No file data/nosuch\.pt$' || fail "edit of a missing particle file did not say there is no such file"
grep -q "Could not open nosuch\.pt" "$LOG" && fail "edit of a missing particle file said more than that it is not there: $(grep "nosuch" "$LOG")"

# A particle file past the bound of data files (6 MB of "x = [0, 0, ...]") is refused unread, and the
# game draws on; one whose run stopped after its system was made is not opened as that file
xdotool type --delay 60 "edit big.pt"
key Return
printed '^Error: data/big\.pt is larger than 4 MiB: it was not read$' || fail "the file past the bound was not named with the bound"
printed '^Error: Could not open data/big\.pt: the file is larger than 4 MiB$' || fail "edit of the file past the bound did not say why it was not opened"
await big '[ "$(changed long big $NEWEST)" -gt 300 ]' || fail "the console did not show the answer for big.pt: $(changed long big $NEWEST) pixels changed"
drawn 10 || fail "the game stopped drawing after edit big.pt"
xdotool type --delay 60 "edit deep.pt"
key Return
printed '^Error: data/deep\.pt was not read whole: its run stopped$' || fail "the particle file whose run stopped was not named"
printed '^Error: Could not open data/deep\.pt: it was not read whole: its run stopped$' || fail "edit of the particle file whose run stopped did not say why"
await deep '[ "$(changed big deep $NEWEST)" -gt 300 ]' || fail "the console did not show the answer for deep.pt: $(changed big deep $NEWEST) pixels changed"
grep -E "^Open file: (big|deep)\.pt$" "$LOG" && fail "a file not read whole was opened"

# Closed with its window, the program ends with 0
close_game
echo "edit of a damaged file test passed"
