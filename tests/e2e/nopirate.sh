#!/usr/bin/env bash
# Whole-program test: run on a copy of data/ whose ships.def was cut off in its first lines, so the
# player's ship "ships.pirate" is never defined. The game says which file and key it needs, on
# standard output and on its title screen, and stays there: keys and clicks do not start a game that
# would starve at once. Escape ends it with 0. Screenshots are kept as nopirate-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/nopirate-game.log"; SHOTS=nopirate-

private_data
# Damaged as a file cut short is: the first ten lines only, ending inside the ships' table
head -n 10 "$REPOSITORY/data/ships.def" > data/ships.def
start_game
place_window

printed "^Error: data/ships\.def does not define \"ships\.pirate\", the player's ship; the game cannot start$" ||
	fail "the missing definition was not named"

# The title's brass lettering (224..724, 100..160); the "Set sail" button is not offered
lettered() { [ "$(brass "$1" 500 60 224 100)" -gt 300 ]; }
await title 'lettered title' || fail "no title screen"
titled title && fail "the title screen offers to set sail"
# The instructions' box says why: its text differs from the shipped instructions only in being there;
# it holds bright lines of text (240..708, 234..414)
[ "$(bright title 468 180 240 234)" -gt 300 ] || fail "no text in the instructions box"

# Keys and clicks as a player starts a game with
tap s
tap w
click 474 300
# Every shot over the next seconds, and a day of play later, still shows the title and no ending.
# A day is 200 steps, one a frame: shots are taken until at least 200 frames and 12 seconds have passed
deadline=$((SECONDS + 12))
n=0
while [ "$n" -lt 20 ] || [ "$SECONDS" -lt "$deadline" ]; do
	shot "after$n"
	lettered "after$n" || fail "the game left its title screen (shot after$n)"
	# The endings' brass banners (224..724, 196..256) never show
	[ "$(brass "after$n" 500 60 224 196)" -lt 50 ] || fail "an ending showed (shot after$n)"
	n=$((n + 1))
	drawn 10 || fail "the game stopped drawing on its title screen (after shot after$((n - 1)))"
done

# Escape on the title screen ends the program
tap Escape
ended Escape
echo "no-pirate test passed"
