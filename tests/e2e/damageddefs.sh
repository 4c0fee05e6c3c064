#!/usr/bin/env bash
# Whole-program test: the game run on copies of data/ whose definition files are damaged (ships.def cut
# off in its first lines, so the player's ship "ships.pirate" is never defined; items.def a folder, a
# link that cannot be followed, cut in half, random bytes, empty). Each time the game says which file
# lacks what and why, on standard output and on its title screen, and stays there: keys and clicks do
# not start a game that would starve at once. Escape ends it with 0. Screenshots are kept as
# damageddefs-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/damageddefs-game.log"; SHOTS=damageddefs-

# The title's brass lettering (224..724, 100..160); the "Set sail" button is not offered
lettered() { [ "$(brass "$1" 500 60 224 100)" -gt 300 ]; }
# The instructions' box, which holds the reason instead (240..708, 234..414)
BOX="468 180 240 234"

# stays_on_title CASE LINE [PLAY]: the game on the damaged copy prints LINE (a pattern), shows the
# title with a reason of its own in the instructions' box and no "Set sail", and ends with Escape.
# With PLAY, keys and clicks that start a game are given, and shots over the next day of play still
# show the title and no ending.
previous=""
stays_on_title() {
	local name=$1
	start_game
	place_window
	printed "$2" || fail "$name: the file and the reason were not said"
	await "$name" 'lettered "$name"' || fail "$name: no title screen"
	titled "$name" && fail "$name: the title screen offers to set sail"
	# The instructions' box holds bright lines of text, and not those of the case before: the reason is
	# this case's own
	[ "$(bright "$name" $BOX)" -gt 300 ] || fail "$name: no text in the instructions box"
	if [ -n "$previous" ]; then
		[ "$(changed "$previous" "$name" $BOX)" -gt 200 ] ||
			fail "$name: the instructions box shows what it showed for $previous ($(changed "$previous" "$name" $BOX) pixels differ)"
	fi
	previous=$name
	if [ $# -ge 3 ]; then
		# Keys and clicks as a player starts a game with
		tap s
		tap w
		click 474 300
		# Every shot over the next day of play still shows the title and no ending. A day is 200
		# steps, and each drawn frame follows at least one step: shots ten frames apart, over 200
		local n=0
		while [ "$n" -lt 20 ]; do
			shot "$name-after$n"
			lettered "$name-after$n" || fail "$name: the game left its title screen (shot $name-after$n)"
			# The endings' brass banners (224..724, 196..256) never show
			[ "$(brass "$name-after$n" 500 60 224 196)" -lt 50 ] || fail "$name: an ending showed (shot $name-after$n)"
			n=$((n + 1))
			drawn 10 || fail "$name: the game stopped drawing on its title screen (after shot $name-after$((n - 1)))"
		done
	fi
	# Escape on the title screen ends the program
	tap Escape
	ended "Escape ($name)"
}
CANNOT='; the game cannot start$'
FOOD='^Error: data/items\.def does not define "items\.food", the crew'"'"'s provisions \(the file'

private_data
# Damaged as a file cut short is: the first ten lines only, ending inside the ships' table
head -n 10 "$REPOSITORY/data/ships.def" > data/ships.def
stays_on_title nopirate \
	'^Error: data/ships\.def does not define "ships\.pirate", the player'"'"'s ship \(the file is damaged: it stops at an error on line [0-9]+\)'"$CANNOT" play
cp "$REPOSITORY/data/ships.def" data/ships.def

# Random bytes (kept with the definition reader's fuzzing inputs)
cp "$REPOSITORY/tests/fuzz/crashes/definition/random-bytes.def" data/items.def
stays_on_title random "$FOOD is damaged: .*\)$CANNOT" play

rm data/items.def
mkdir data/items.def
stays_on_title folder "$FOOD cannot be read \\(not a regular file\\)\\)$CANNOT"

# A link to itself cannot be read even by the superuser, who reads files of any mode
rmdir data/items.def
ln -s items.def data/items.def
stays_on_title unreadable "$FOOD cannot be read \\(Too many levels of symbolic links\\)\\)$CANNOT"

rm data/items.def
size=$(stat -c %s "$REPOSITORY/data/items.def")
head -c $((size / 2)) "$REPOSITORY/data/items.def" > data/items.def
stays_on_title half "$FOOD is damaged: it stops at an error on line [0-9]+\\)$CANNOT"

: > data/items.def
stays_on_title empty "$FOOD is empty\\)$CANNOT"
echo "damaged definitions test passed"
