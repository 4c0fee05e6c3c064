#!/usr/bin/env bash
# Whole-program test: the game run on copies of data/ whose gui.xml is damaged (random bytes, cut in
# half, empty, a link that cannot be followed, a 0 byte near its start, a named pipe, cut to 95% of its
# size, its last 3 bytes cut off, past the bound of XML documents). Without its screens the game would sail unseen, so each time it
# names the file, the screen it lacks and why, on standard output and in its console, opened by itself
# over the sea, which keys and clicks leave on show; Escape ends it with 0. A file cut short where its
# screens are all read is damaged all the same (what came after the cut is missing unseen): the
# damage is the reason. Screenshots are kept as damagedgui-*.png in the output folder.
# Arguments after the output folder name the cases to run (below; all when none is named), so that
# several tests share them and run side by side.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
cases=("${@:3}")
[ ${#cases[@]} -gt 0 ] || cases=(random half empty unreadable zero pipe nearly tail large)
# Tests that run side by side keep their logs apart by their first case's name
LOG="$OUT/damagedgui-${cases[0]}-game.log"; SHOTS=damagedgui-

# The console's panel over the top 400 rows is darker than the sea it covers; its two newest lines lie
# just above the input line (0..948, 333..377)
NEWEST="948 44 0 333"
# refused CASE PROBLEM [PLAY]: the game on the damaged copy says, as its last lines, what is wrong with
# the file (PROBLEM, a pattern; none when empty), which screen it lacks and that Escape quits, and opens
# its console on those lines; a PROBLEM of "all: PATTERN" is said as the reason itself, the file's
# screens being all there. With PLAY, keys and a click that start a voyage are given, and the
# console's newest lines stay as they were. Escape ends the program with 0.
refused() {
	local name=$1 problem=$2
	start_game
	place_window 474 480
	printed '^Press Escape to quit$' || fail "$name: no word on how to quit"
	# The reason is the newest lines printed: the console ends with them
	local last
	if [ "${problem#all: }" != "$problem" ]; then
		last=$(tail -n 2 "$LOG")
		grep -qE "^Error: data/gui\.xml ${problem#all: }; the game cannot start\$" <<< "$(head -n 1 <<< "$last")" ||
			fail "$name: the damage was not said as the reason: $last"
	else
		last=$(tail -n "$([ -n "$problem" ] && echo 3 || echo 2)" "$LOG")
		if [ -n "$problem" ]; then
			grep -qE "^Error: data/gui\.xml $problem\$" <<< "$(head -n 1 <<< "$last")" || fail "$name: what is wrong with the file was not said: $last"
		fi
		grep -qE '^Error: data/gui\.xml does not define "[a-z]+", [a-z'"'"' ]+; the game cannot start$' <<< "$last" ||
			fail "$name: the screen it lacks was not named last: $last"
	fi
	# Each line fits the console, which does not wrap them (a character is 10 pixels of 948)
	[ "$(wc -L <<< "$last")" -le 94 ] || fail "$name: a line runs past the console's edge: $last"
	await "$name" '[ "$(level "$name" 900 40 20 150)" -lt "$(level "$name" 900 40 20 450)" ] && [ "$(bright "$name" $NEWEST)" -gt 300 ]' ||
		fail "$name: the console is not open on the reason (panel $(level "$name" 900 40 20 150), sea $(level "$name" 900 40 20 450), $(bright "$name" $NEWEST) bright pixels in its newest lines)"
	if [ $# -ge 3 ]; then
		settled "$name-open" 948 380 0 0 || fail "$name: the console did not come to rest"
		# Keys and a click on the sea, as a player starts a game with: the console keeps the reason on show
		tap Return
		tap space
		click 474 480
		drawn 30 || fail "$name: the game stopped drawing"
		settled "$name-after" 948 380 0 0 || fail "$name: the console did not come to rest after the keys"
		[ "$(changed "$name-open" "$name-after" $NEWEST)" -lt 50 ] || fail "$name: the console's newest lines changed after the keys"
	fi
	# Escape, though the console holds the keyboard, ends the program
	tap Escape
	ended "Escape ($name)"
}

private_data
for kind in "${cases[@]}"; do
	rm -f data/gui.xml
	case $kind in
	random)
		# Random bytes (kept with the definition reader's fuzzing inputs)
		cp "$REPOSITORY/tests/fuzz/crashes/definition/random-bytes.def" data/gui.xml
		refused random 'is damaged: it is not text \(a 0 byte on line [0-9]+\)' play ;;
	half)
		# Cut in half: what the first half defines is read, but the screens the game needs are not all there
		size=$(stat -c %s "$REPOSITORY/data/gui.xml")
		head -c $((size / 2)) "$REPOSITORY/data/gui.xml" > data/gui.xml
		refused half 'is damaged: it stops at an error on line [0-9]+' ;;
	nearly)
		# Cut to 95% of its size: every screen is read, but the windows after them are not
		size=$(stat -c %s "$REPOSITORY/data/gui.xml")
		head -c $((size * 95 / 100)) "$REPOSITORY/data/gui.xml" > data/gui.xml
		refused nearly 'all: is damaged: it stops at an error on line [0-9]+' play ;;
	tail)
		# Its last 3 bytes cut off, in the end tag of the whole document
		head -c -3 "$REPOSITORY/data/gui.xml" > data/gui.xml
		refused tail 'all: is damaged: it stops at an error on line [0-9]+' play ;;
	empty)
		: > data/gui.xml
		refused empty 'is empty' ;;
	unreadable)
		# A link to itself cannot be read even by the superuser, who reads files of any mode
		ln -s gui.xml data/gui.xml
		refused unreadable 'cannot be read \(Too many levels of symbolic links\)' ;;
	zero)
		# A 0 byte on the third line: the reader stops there
		{ head -n 2 "$REPOSITORY/data/gui.xml"; printf '\0'; tail -n +3 "$REPOSITORY/data/gui.xml"; } > data/gui.xml
		refused zero 'is damaged: it is not text \(a 0 byte on line 3\)' ;;
	pipe)
		mkfifo data/gui.xml && [ -p data/gui.xml ] || fail "cannot make data/gui.xml a named pipe"
		refused pipe 'cannot be read \(not a regular file\)' ;;
	large)
		# The whole file and then zeros past 16 MiB, sparse: refused on its size, before a byte is read,
		# and said once before the reason
		cp "$REPOSITORY/data/gui.xml" data/gui.xml
		truncate -s $((16 * 1024 * 1024 + 1)) data/gui.xml
		refused large 'is larger than 16 MiB: it was not read'
		[ "$(grep -c '^Error: data/gui\.xml is larger than 16 MiB: it was not read$' "$LOG")" -eq 2 ] ||
			fail "large: the bound was not said once as the file was opened and once as the reason: $(grep -F 'larger than' "$LOG")" ;;
	*) fail "no case named $kind (random, half, empty, unreadable, zero, pipe, nearly, tail, large)" ;;
	esac
done
echo "damaged gui test passed"
