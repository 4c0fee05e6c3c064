#!/usr/bin/env bash
# Random input against the whole program, as a careless player and editor user would give it: keys
# (Escape, Space, Return, Tab, the grave key, F1, F2, F12, digits, letters typed into whatever box has
# the keys), words and numbers typed, clicks, drags and wheel turns over the whole window, and steps
# that reach the editor's windows: F12 and the buttons of its tool panel (layout viewer, compositor
# editor, asset browser), double clicks on the browser's items (a particle file opens the particle
# editor), "edit <file>" typed into the console, and a click followed by text typed into the box it
# hit. The program runs on a private copy of data/ (the
# editor may save, rename and delete files there) and on its own Xvfb; when it ends (Escape on the
# title ends it) it is started again. Fails when the program ends with anything but 0, draws nothing
# for three minutes, or prints a sanitiser report.
#
# Signals: two runs in three open the cannon's effect in the particle editor at their start and change
# it (the flash typed red in the gradient editor), get some random input (none, one time in three),
# and are then ended from outside: sent SIGTERM, SIGINT or SIGHUP (the hangup twice at once to the
# program's process group, as a closing terminal sends it), or their X server is ended (and a new one
# started for the next run). The program must then end within SIGNAL_SECONDS (60: a sanitised
# build drawing a frame every few seconds on a crowded machine took 20 to end without edits) by that
# signal (a shell's 128 + its number), or with 1 saying the connection to the display is lost, with
# no sanitiser report, and leave every file of the private data as it was just
# before the end (files the random input saved are part of that) but for new files that it named
# in what it printed after it, its recovery copies, which are removed once checked; when the
# change was seen and nothing came after it, one such copy must lie beside the effect's file. The
# program left running at the end is stopped the same way. --no-signals leaves these ends out.
#   tools/randominput.sh [--no-signals] [GAME (build/test/src/sail)] [SECONDS (600)] [OUT (build/randominput)] [SEED]
# Run it on the sanitised build that ./test.sh makes.
set -u
SIGNALS=1
if [ "${1:-}" = "--no-signals" ]; then SIGNALS=""; shift; fi
top="$(cd "$(dirname "$0")/.." && pwd)"
GAME="$(readlink -f "${1:-$top/build/test/src/sail}")"
LENGTH=${2:-600}
OUT="$(mkdir -p "${3:-$top/build/randominput}" && cd "${3:-$top/build/randominput}" && pwd)"
SEED=${4:-$$}
SIGNAL_SECONDS=${SIGNAL_SECONDS:-60}
RANDOM=$SEED
[ -x "$GAME" ] || { echo "FAIL: no program at $GAME"; exit 1; }
# The tests' own tools, built beside the game: counting its frames, taking and reading screenshots
export XFRAMES="${XFRAMES:-$(dirname "$GAME")/../tests/xframes}" PIXQ="${PIXQ:-$(dirname "$GAME")/../tests/pixq}"
# gcc's sanitiser runtime is a shared library that must come first among preloaded ones; clang links
# its own into the program
if [ -z "${GAME_PRELOAD:-}" ]; then
	GAME_PRELOAD="$(ldd "$GAME" 2>/dev/null | awk '/libasan/ { print $3; exit }')"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
# The waits' deadline: a sanitised build loading beside others on a crowded machine took minutes
# before its fourth frame
DEADLINE=${DEADLINE:-600}
. "$top/tests/e2e/display.sh"
. "$top/tests/e2e/particle.sh"
# A script's background jobs ignore SIGINT, and the program keeps a signal ignored at its start as it
# was; with job control it gets SIGINT as from a terminal, and a process group of its own
set -m
private_data
echo "seed $SEED, $LENGTH s, program $GAME, signals $([ -n "$SIGNALS" ] && echo on || echo off), output in $OUT"

runs=0
actions=0
signalled=0
# Every choice is drawn in this shell, never in a $(...): a subshell starts its own RANDOM, and a run
# could not be repeated from its seed.
# One of the ends from outside at random, in END: a signal's name, or DISPLAY for the X server's end
ends=(TERM INT HUP DISPLAY)
any_end() { END=${ends[RANDOM % ${#ends[@]}]}; }
# What an end is called in a line: end_name SIGNAL
end_name() { if [ "$1" = DISPLAY ]; then echo "the X server's end"; else echo "SIG$1"; fi; }
# A new run of the program, with its own log. A run chosen to end by a signal first opens the cannon's
# effect and changes it; the file is put back as the repository has it, since the random input may
# have renamed or deleted it
begin() {
	runs=$((runs + 1))
	LOG="$OUT/run$runs.log"; SHOTS="run$runs-"
	signal=""; budget=0; given=0; edited=""
	if [ -n "$SIGNALS" ] && [ $((RANDOM % 3)) -gt 0 ]; then
		any_end; signal=$END
		budget=$((RANDOM % 3 == 0 ? 0 : 20 + RANDOM % 200))
		rm -rf data/cannon.pt && cp "$REPOSITORY/data/cannon.pt" data/cannon.pt || fail "cannot put data/cannon.pt back"
	fi
	start_game
	place_window
	if [ -n "$signal" ]; then
		if edit_cannon; then edited=1; else echo "run $runs: the change to the cannon's effect was not seen"; fi
		echo "run $runs: $(end_name "$signal") after $budget actions"
	fi
}
# The run's output must hold no sanitiser report
clean() {
	if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|AddressSanitizer:DEADLYSIGNAL' "$LOG"; then
		fail "run $runs printed a sanitiser report (seed $SEED)"
	fi
}

# The console's "edit" opens the cannon's effect in the particle editor, its flash emitter is chosen in
# the graph, and its colour strip's one key is typed red in the gradient editor, as the particle save
# test does; true once the panel shows the flash red
edit_cannon() {
	local n
	n=$(grep -c '^Open file: cannon\.pt$' "$LOG")
	key grave
	xdotool type --delay 60 "edit cannon.pt"
	key Return
	printed '^Open file: cannon\.pt$' "" $((n + 1)) || return 1
	key grave
	await opened 'captioned opened 40 58' || return 1
	n=$(grep -c '^-- Node selected: PointEmitter --$' "$LOG")
	click 360 146
	printed '^-- Node selected: PointEmitter --$' "" $((n + 1)) || return 1
	click 850 300
	await gradient 'captioned gradient 312 124' || return 1
	key_red 309
	await edited 'flash_red edited'
}

# Every file of the private data with its checksum, one a line ("SUM  ./NAME"), sorted for comm
sums() { (cd data && find . -type f -print0 | xargs -0r sha1sum | LC_ALL=C sort); }
# The program sent the signal given, or its X server ended (DISPLAY), once what it was given before is
# handled: it must end within SIGNAL_SECONDS by that signal, or with 1 and the line of the lost
# display, with no sanitiser report, and change no file of the private data but for new ones it
# names after the end. With a change made and nothing after it (EXPECT set), one of those must lie
# beside data/cannon.pt. A new X server follows the lost one. signal_end SIGNAL [EXPECT]
signal_end() {
	local before after from code=0 deadline lost added file said copies=0 name status lostdisplay=""
	name=$(end_name "$1")
	# two frames: the last input is handled, and what it saved is written
	drawn 2 60 >/dev/null 2>&1
	before=$(sums)
	from=$(stat -c %s "$LOG")
	if [ "$1" = HUP ]; then
		# as a terminal closes: the shell passes it on to its job and the kernel sends another
		kill -s HUP -- "-$game" 2>/dev/null; kill -s HUP -- "-$game" 2>/dev/null
	elif [ "$1" = DISPLAY ]; then
		lostdisplay=$DISPLAY
		kill "$xvfb" 2>/dev/null
	else
		kill -s "$1" "$game" 2>/dev/null
	fi
	signalled=$((signalled + 1))
	deadline=$((SECONDS + SIGNAL_SECONDS))
	while kill -0 "$game" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
	if kill -0 "$game" 2>/dev/null; then
		[ -n "$lostdisplay" ] || shot "SIG$1"
		fail "run $runs still ran $SIGNAL_SECONDS s after $name (seed $SEED)"
	fi
	wait "$game" || code=$?
	game=""
	clean
	said=$(tail -c +$((from + 1)) "$LOG")
	if [ -n "$lostdisplay" ]; then
		[ "$code" -eq 1 ] || fail "run $runs ended with $code after $name, not 1 (seed $SEED)"
		grep -qxF "Error: The connection to the display $lostdisplay is lost; the program ends" <<< "$said" ||
			fail "run $runs did not say that the connection to the display $lostdisplay is lost (seed $SEED)"
		wait "$xvfb" 2>/dev/null
		start_xvfb
	else
		status=$((128 + $(kill -l "$1")))
		[ "$code" -eq "$status" ] || fail "run $runs ended with $code after $name, not as the signal ends a program (seed $SEED)"
	fi
	after=$(sums)
	# a file of before whose line is not in after is changed or gone
	lost=$(LC_ALL=C comm -23 <(echo "$before") <(echo "$after") | sed 's/^[^ ]*  \.\//data\//')
	[ -z "$lost" ] || fail "run $runs: $name changed or removed files of the private data: ${lost//$'\n'/, } (seed $SEED)"
	added=$(LC_ALL=C comm -13 <(echo "$before") <(echo "$after"))
	while IFS= read -r file; do
		[ -n "$file" ] || continue
		file=${file#*  ./}
		grep -qF -- "${file##*/}" <<< "$said" ||
			fail "run $runs: after $name a new file data/$file is not named in what the program printed (seed $SEED)"
		[ "${file%/*}" = "$file" ] && copies=$((copies + 1))
		echo "run $runs: $name left the recovery copy data/$file"
		# removed once seen, so that the next signal's copy of the same file is new again
		rm -f "data/$file"
	done <<< "$added"
	if [ -n "${2:-}" ] && [ "$copies" -eq 0 ]; then
		fail "run $runs: $name straight after a change to the cannon's effect left no recovery copy beside data/cannon.pt (seed $SEED)"
	fi
}

keys=(Escape space space Return Tab grave F1 F2 F12 BackSpace Delete Up Down Left Right w a s d m i r
	Home End ctrl+a ctrl+c ctrl+v ctrl+z shift+Tab)
# Keys for the box that has the keyboard
boxkeys=(0 1 5 9 minus period e Return Return Escape Tab BackSpace BackSpace Delete Up Down Home End
	ctrl+a shift+End)
words=("give food" "goto " "edit cannon.pt" "ls" "help" "a b c" "1+2" "é" "  " "data/../x" "New name"
	0 -1 0.5 97 1e30 -1e30 nan inf 99999999999 ff2010 "#00ff00" 0x80 "1,5" "smoke.pt" "../up.pt" "x/y")
# What "edit" is given: the particle files and some that are not
files=(cannon.pt earth.pt hit.pt splash.pt trail.pt cannon.pt hit.pt missing.pt gui.xml ../cannon.pt
	editor/particles.xml "")
# A point of the window at random, in X and Y; with 2, a second in X2 and Y2
at() {
	X=$((RANDOM % 948)); Y=$((RANDOM % 533))
	if [ "${1:-}" = 2 ]; then X2=$((RANDOM % 948)); Y2=$((RANDOM % 533)); fi
}
# What ends the typing into a box
enders=(Return Tab Escape Return)
# A press held across frames, as the editor's buttons need: press X Y [BUTTON (1)]
press() {
	xdotool mousemove --window "$wid" "$1" "$2"; drawn 1 60
	xdotool mousedown "${3:-1}"; drawn 2 60
	xdotool mouseup "${3:-1}"
}
# One of the tool panel's three buttons (layout viewer, compositor editor, asset browser: 30 wide, 4
# apart from x 320, at y 29) pressed, with the editor shown by F12 first when its panel is not there
tool() {
	shot panel
	if [ "$(coloured panel 160 30 320 14 "#1d2e40")" -le 200 ]; then
		xdotool key --window "$wid" F12; drawn 2 60
	fi
	press $((335 + 34 * (RANDOM % 3))) 29
}
# A double click on an item of the asset browser's grid where it opens (items 100 x 66, 104 x 70
# apart from 244, 126): it opens the item, a particle file in the particle editor
item() {
	xdotool mousemove --window "$wid" $((294 + 104 * (RANDOM % 5))) $((159 + 70 * (RANDOM % 4))) click --repeat 2 1
}
act() {
	case $((RANDOM % 21)) in
	0|1|2) xdotool key --window "$wid" "${keys[RANDOM % ${#keys[@]}]}" ;;
	3|4) xdotool key --window "$wid" "${boxkeys[RANDOM % ${#boxkeys[@]}]}" ;;
	5) xdotool type --delay 5 "${words[RANDOM % ${#words[@]}]}" ;;
	6|7|8) at; xdotool mousemove --window "$wid" "$X" "$Y" click 1 ;;
	9) at; xdotool mousemove --window "$wid" "$X" "$Y" click 3 ;;
	10|11) at 2; xdotool mousemove --window "$wid" "$X" "$Y" mousedown 1 mousemove --window "$wid" "$X2" "$Y2" mouseup 1 ;;
	12) at; xdotool mousemove --window "$wid" "$X" "$Y" click "$((4 + RANDOM % 2))" ;;
	13) at; xdotool mousemove --window "$wid" "$X" "$Y" click --repeat 2 1 ;;
	14|15) tool ;;
	16) xdotool key --window "$wid" grave; drawn 1 60
		xdotool type --delay 5 "edit ${files[RANDOM % ${#files[@]}]}"
		xdotool key --window "$wid" Return; drawn 1 60
		xdotool key --window "$wid" grave ;;
	17|18|19) at; press "$X" "$Y"
		xdotool type --delay 5 "${words[RANDOM % ${#words[@]}]}"
		xdotool key --window "$wid" "${enders[RANDOM % ${#enders[@]}]}" ;;
	20) item ;;
	esac >/dev/null 2>&1
	actions=$((actions + 1))
	given=$((given + 1))
}

stalled=0
begin
end=$((SECONDS + LENGTH))
while [ "$SECONDS" -lt "$end" ]; do
	if ! kill -0 "$game" 2>/dev/null; then
		code=0; wait "$game" || code=$?; game=""
		clean
		[ "$code" -eq 0 ] || fail "run $runs ended with $code after $actions actions (seed $SEED)"
		begin
		continue
	fi
	if [ -n "$signal" ] && [ "$given" -ge "$budget" ]; then
		signal_end "$signal" "$([ "$budget" -eq 0 ] && echo "$edited")"
		begin
		continue
	fi
	act
	# a frame between actions, so each is seen by the game; three minutes without one is a hang
	if drawn 1 60 >/dev/null 2>&1; then stalled=0; else stalled=$((stalled + 1)); fi
	if [ "$stalled" -ge 3 ] && kill -0 "$game" 2>/dev/null; then
		shot hung
		fail "run $runs drew no frame for 3 minutes after $actions actions (seed $SEED)"
	fi
done
shot last
clean
if [ -n "$SIGNALS" ] && kill -0 "$game" 2>/dev/null; then
	any_end
	signal_end "$END"
else
	stop_game
	clean
fi
echo "PASS: $actions actions over $runs runs in $LENGTH s, $signalled ended from outside, no sanitiser report (seed $SEED)"
