#!/usr/bin/env bash
# Whole-program test: the game run on copies of data/ whose definition files are damaged (ships.def cut
# off in its first lines or with an error on its first line, so the player's ship "ships.pirate" is
# never defined; items.def a folder, a link that cannot be followed, cut in half, random bytes, empty,
# past the bound of data files).
# Each time the game says which file lacks what and why (and on which line, numbered as an editor
# numbers it), on standard output and on its title screen, and stays there: keys and clicks do not
# start a game that would starve at once. Escape ends it with 0. Screenshots are kept as
# damageddefs-<first case>-*.png in the output folder. Arguments after the output folder name the
# cases to run (below), so that several tests share them and run side by side.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
# The cases named after the folder for the output (all when none is named), in turn; CASE:play plays
# that one. Each case's reason differs in the instructions box from the one before it, so a run that
# splits the cases among several tests names the last case of one again first in the next. Tests
# that run side by side keep their logs and shots apart by their first case's name. The reasons of
# nopirate and firstline differ only in their line's number, too few pixels: they are never neighbours.
cases=("${@:3}")
[ ${#cases[@]} -gt 0 ] || cases=(nopirate:play random:play firstline folder unreadable half empty large)
group=${cases[0]%:play}
LOG="$OUT/damageddefs-$group-game.log"; SHOTS=damageddefs-$group-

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
	[ -z "${parsed[$name]:-}" ] || printed "${parsed[$name]}" || fail "$name: the script's error and its line were not said"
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

# damage CASE: data/ as shipped, then the case's damage done to it
damage() {
	rm -rf data/items.def data/ships.def
	cp "$REPOSITORY/data/items.def" "$REPOSITORY/data/ships.def" data/
	case $1 in
	# Damaged as a file cut short is: the first ten lines only, ending inside the ships' table
	nopirate) head -n 10 "$REPOSITORY/data/ships.def" > data/ships.def ;;
	# A slip on its first line, which an editor numbers 1
	firstline) { echo 'ships = * 2'; cat "$REPOSITORY/data/ships.def"; } > data/ships.def ;;
	# Random bytes (kept with the definition reader's fuzzing inputs)
	random) cp "$REPOSITORY/tests/fuzz/crashes/definition/random-bytes.def" data/items.def ;;
	folder) rm data/items.def && mkdir data/items.def ;;
	# A link to itself cannot be read even by the superuser, who reads files of any mode
	unreadable) rm data/items.def && ln -s items.def data/items.def ;;
	half) head -c $(($(stat -c %s "$REPOSITORY/data/items.def") / 2)) "$REPOSITORY/data/items.def" > data/items.def ;;
	empty) : > data/items.def ;;
	# Past the bound of data files: the shipped items, then 5 MB of spaces
	large) head -c 5000000 /dev/zero | tr '\0' ' ' >> data/items.def ;;
	*) fail "no damage case $1" ;;
	esac || fail "cannot damage data/ for case $1"
}
# The line each case prints
declare -A said=(
	# Cut after its tenth line: the error is where the text ends, on the last line that holds anything
	[nopirate]='^Error: data/ships\.def does not define "ships\.pirate", the player'"'"'s ship \(the file is damaged: it stops at an error on line 10\)'"$CANNOT"
	[firstline]='^Error: data/ships\.def does not define "ships\.pirate", the player'"'"'s ship \(the file is damaged: it stops at an error on line 1\)'"$CANNOT"
	[random]="$FOOD is damaged: .*\)$CANNOT"
	[folder]="$FOOD cannot be read \\(not a regular file\\)\\)$CANNOT"
	[unreadable]="$FOOD cannot be read \\(Too many levels of symbolic links\\)\\)$CANNOT"
	[half]="$FOOD is damaged: it stops at an error on line [0-9]+\\)$CANNOT"
	[empty]="$FOOD is empty\\)$CANNOT"
	[large]="$FOOD is larger than 4 MiB: it was not read\\)$CANNOT"
)
# The script reader's own line, where it names the same line
declare -A parsed=(
	[nopirate]="^Error: Missing '}' on line 10$"
	[firstline]='^Error: Unexpected operator on line 1$'
	[large]='^Error: data/items\.def is larger than 4 MiB: it was not read$'
)

private_data
for c in "${cases[@]}"; do
	name=${c%:play}
	damage "$name"
	if [ "$name" != "$c" ]; then stays_on_title "$name" "${said[$name]}" play
	else stays_on_title "$name" "${said[$name]}"; fi
done
echo "damaged definitions test passed (${cases[*]})"
