#!/usr/bin/env bash
# Whole-program test of the console: the grave key slides it down over the scene, typed commands and
# expressions are answered in it ("give" takes an item's shown name, says what it gave, and lists the
# items for a name that is none; "goto" takes the beginning of a town's name), keys typed into it
# leave the camera alone, it fits a resized window, and the program still closes with 0. Screenshots are kept as console-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/console-game.log"; SHOTS=console-

start_game
xdotool windowfocus --sync "$wid" mousemove --window "$wid" 900 500 || fail "cannot focus the window"

# Wait for the first drawn frame (the sea is grey-blue, a blank window black)
await closed '[ "$(level closed 40 40 20 250)" -ge 60 ]' || fail "nothing drawn"
view_settled closed

xdotool key grave
# The panel darkens the top 400 rows across the whole width; below it the scene is untouched
await open '[ "$(level open 20 20 20 200)" -lt "$(level closed 20 20 20 200)" ] && [ "$(level open 20 20 900 200)" -lt "$(level closed 20 20 900 200)" ]' ||
	fail "no console panel across the window"
settled open 948 380 0 0 || fail "the window did not come to rest for shot open"
# (the title screen's opaque "Set sail" button, below the console, stays as it was; the panel around
# it lets the moving sea show through)
[ "$(changed closed open 100 22 424 424 3%)" -lt 20 ] || fail "the console covers more than its height"

# Everything typed in one go: a command, keys that also steer the camera, and an expression
xdotool type --delay 20 "help"
xdotool key Return
xdotool type --delay 20 "sdwa"
xdotool key Up Down Left Right BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 20 "1+2*3"
printed '^  help - Show this help' || fail "help was not answered"
# The input line (one text line above the panel's lower edge) now holds text
# (the answer is printed in the step before the frame that shows it)
inputBefore=$(bright open 400 22 0 377); outputBefore=$(bright open 948 370 0 0)
await typed '[ "$(bright typed 400 22 0 377)" -gt $((inputBefore + 40)) ] && [ "$(bright typed 948 370 0 0)" -gt $((outputBefore + 200)) ]'
inputAfter=$(bright typed 400 22 0 377); outputTyped=$(bright typed 948 370 0 0)
[ "$inputAfter" -gt $((inputBefore + 40)) ] || fail "typed text not shown ($inputBefore -> $inputAfter bright pixels)"
[ "$outputTyped" -gt $((outputBefore + 200)) ] || fail "the answer of help not shown ($outputBefore -> $outputTyped)"
# The keys went to the console, not the game: they would have left the title screen, whose opaque
# "Set sail" button below the console keeps its steel blue (the sea behind the panels moves on its own)
titled typed || fail "typing in the console reached the game"

xdotool key Return
printed '^1\+2\*3 = 7$' || fail "the expression was not answered"
await answered '[ "$(bright answered 948 370 0 0)" -gt $((outputTyped + 40)) ]'
outputAnswered=$(bright answered 948 370 0 0)
[ "$outputAnswered" -gt $((outputTyped + 40)) ] || fail "the answer of 1+2*3 not shown ($outputTyped -> $outputAnswered)"
inputAnswered=$(bright answered 400 22 0 377)
[ "$inputAnswered" -lt $((inputBefore + 20)) ] || fail "the input line was not cleared ($inputAnswered)"

# An assignment changes the game data, which "ls" then lists
xdotool type --delay 20 "gold = 12"
xdotool key Return
printed '^Set gold  to 12$' || fail "the assignment was not reported"
xdotool type --delay 20 "ls"
xdotool key Return
printed '^  gold = 12$' || fail "ls did not list the data"

# 26 letters 5 ms apart all arrive, and a syntax error is reported
xdotool type --delay 5 "abcdefghijklmnopqrstuvwxyz"
xdotool key Return
printed '^abcdefghijklmnopqrstuvwxyz = ' || fail "not all 26 letters arrived: $(grep -E '^[a-z]+ = ' "$LOG" | tail -1)"
xdotool type --delay 20 "1+*2"
xdotool key Return
printed '^Invalid expression$' || fail "a syntax error was not reported"
grep -q '^Error: Unexpected operator on line 1$' "$LOG" || fail "the parser's message, on the line's only line, was not shown"

# "give" takes the name the hold shows, in any case ("Provisions" is the food); a name that is no item
# lists the items it takes, each key with the name shown for it, in lines the console shows whole
xdotool type --delay 20 "give provisions"
xdotool key Return
xdotool type --delay 20 "give grog"
xdotool key Return
printed "^Error: no item named 'grog'; give takes these" || fail "give grog was not refused"
printed '^  treasure \(Doubloons\), food \(Provisions\), crew, ammo \(Round shot\)' || fail "give grog did not list the items"
grep -q "provisions'" "$LOG" && fail "give provisions was refused: $(grep "provisions'" "$LOG")"
printed '^Gave [0-9]+ Provisions$' || fail "give provisions did not say what went into the hold"
# "goto" takes the beginning of a town's name, in any case
xdotool type --delay 20 "goto heron"
xdotool key Return
printed "lies off Heron's Rest$" || fail "goto heron did not find Heron's Rest: $(grep -E "town|lies off" "$LOG" | tail -1)"
settled listing 948 380 0 0 || fail "the window did not come to rest for shot listing"

# Many lines scroll: each "help" adds lines and the newest stays at the bottom
for _ in 1 2 3 4 5 6; do xdotool type --delay 20 "help"; xdotool key Return; done
await scrolled '[ "$(grep -c "^Commands:$" "$LOG")" -eq 7 ]' || fail "help did not run seven times"
settled scrolled 948 380 0 0 || fail "the window did not come to rest for shot scrolled"
[ "$(bright scrolled 948 22 0 355)" -gt 40 ] || fail "the newest line is not just above the input line"
# Tab completes a command name, and up brings the last line back
xdotool type --delay 20 "he"
xdotool key Tab Return
xdotool key Up Return
await history '[ "$(grep -c "^Commands:$" "$LOG")" -eq 9 ]' || fail "completion or history did not run help again"

# A line wider than the window scrolls: the end of the line, with the cursor, stays in view
xdotool type --delay 2 "$(printf 'x%.0s' $(seq 110))        "
await longline '[ "$(bright longline 400 22 0 377)" -gt 500 ]'
settled longline 948 380 0 0 || fail "the window did not come to rest for shot longline"
caret=$(bright longline 60 22 888 377)
[ "$caret" -gt 5 ] && [ "$caret" -lt 30 ] || fail "the end of a long input line is not in view ($caret bright pixels)"
xdotool key Return

# A low, wide window: the console spans it and the input line stays in view
xdotool windowmove --sync "$wid" 0 0 windowsize --sync "$wid" 1200 300
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
[ "$geometry" = "1200x300" ] || fail "the window was not resized ($geometry)"
await low '[ "$(bright low 300 22 0 203)" -gt 10 ]' || fail "no input line in a low window"
settled low 1200 225 0 0 || fail "the window did not come to rest for shot low"

# Closing it gives the scene back, and the keys reach the game again (S leaves the title screen)
xdotool key grave
# The lines of text go; only the title screen's few words remain
lowText=$(bright low 1200 225 0 0)
await lowclosed '[ "$(bright lowclosed 1200 225 0 0)" -lt $((lowText / 3)) ]' || fail "the console did not close"
view_settled lowclosed
for x in 800 1170; do
	open=$(level low 20 20 $x 20); closed=$(level lowclosed 20 20 $x 20)
	[ "$open" -lt "$closed" ] || fail "the console does not cover x $x of a wide window ($open, closed $closed)"
done
[ "$(bright lowclosed 1200 225 0 0)" -lt $((lowText / 3)) ] || fail "the console did not close"
tap s
await moved '[ "$(changed lowclosed moved 1200 300 0 0 3%)" -gt 500 ]' || fail "the game does not respond to keys once the console is closed"

close_game
echo "console test passed"
