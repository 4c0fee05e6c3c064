# Sourced by the whole-program tests: a private X server, the game started on it and its window,
# the means to look at that window, to wait on it and to drive it as a player does. On exit the game
# is stopped before the server goes, so that it ends on the test's signal and not on a lost display,
# the ending a test of its own checks.
# A test sets GAME (the program), OUT (the folder for its screenshots and logs), LOG (the game's
# output) and SHOTS (the start of its screenshots' names), and XCLOSE when it closes the window.
# The game reads data/ in the folder it is started from: a test runs it on a private copy of data/
# (private_data) or in an empty folder (private_folder), never on the repository's own data/, which
# start_game refuses: what the game writes there (a saved file, a recovery copy when a failing test's
# clean-up ends it by a signal) would stay in the source tree and change later runs.
#
# Nothing waits for a fixed time to be sure of something: each wait is for what it checks (a window,
# drawn frames, a region of the screen, a printed line) and has a deadline of minutes, enough for a
# sanitised build drawing in software on a machine ten times slower than usual. A wait that holds
# returns at once. DEADLINE (seconds) is the default deadline of every wait.
DEADLINE=${DEADLINE:-180}

displayfile=$(mktemp)
# start_xvfb: an X server of the test's own, $xvfb, its display in DISPLAY once it takes clients; a
# test that ended the one before starts another so. -r: no key auto-repeat, so a key held across
# slow frames is pressed once and not again and again; -noreset: the server stays up as it is when
# its last client leaves (it would refuse the next one for as long as it takes to start afresh)
start_xvfb() {
	: > "$displayfile"
	Xvfb -displayfd 4 -screen 0 "${SCREEN:-1280x800x24}" -nolisten tcp -r -noreset 4>"$displayfile" >/dev/null 2>&1 &
	xvfb=$!
	local deadline=$((SECONDS + DEADLINE))
	until [ -s "$displayfile" ]; do
		kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended before it took a display"
		[ "$SECONDS" -lt "$deadline" ] || fail "Xvfb took no display within $DEADLINE s"
		pause 0.1
	done
	export DISPLAY=":$(head -1 "$displayfile")"
}
xvfb=""
game=""
wid=""
# The repository's top folder, which holds data/
REPOSITORY="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Folders made for the test (private_folder), removed at exit
private=()

# pause SECONDS: a short wait without starting a process (a read that times out on a pipe nothing
# writes to). Processes are dear on a busy machine: each start takes the kernel's time on every
# processor, and the tests start thousands of them.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" _ || :; }

# Asks the game to end, and kills it if it has not within a minute; nothing to do once it has ended
stop_game() {
	[ -n "$game" ] || return 0
	kill "$game" 2>/dev/null
	local deadline=$((SECONDS + 60))
	while kill -0 "$game" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do pause 0.1; done
	kill -9 "$game" 2>/dev/null
	wait "$game" 2>/dev/null
	game=""
}
cleanup() {
	stop_game
	kill "$xvfb" 2>/dev/null
	wait 2>/dev/null
	rm -f "$displayfile"
	if declare -F extra_cleanup >/dev/null; then extra_cleanup; fi
	local folder
	for folder in "${private[@]}"; do
		# (a test may take the write or search bits from what it made, and rm could not remove it)
		chmod -R u+rwX "$folder" 2>/dev/null
		rm -rf "$folder"
	done
}
trap cleanup EXIT

fail() {
	echo "FAIL: $*"
	if [ -n "${LOG:-}" ] && [ -f "$LOG" ]; then echo "--- program output:"; cat "$LOG"; fi
	exit 1
}

start_xvfb
unset SDL_VIDEODRIVER

# private_folder: an empty folder of the test's own, $PRIVATE, made the current one (where start_game
# runs the game) and removed with all in it at exit
private_folder() {
	PRIVATE=$(mktemp -d) || fail "cannot make a temporary folder"
	private+=("$PRIVATE")
	cd "$PRIVATE" || fail "cannot enter the temporary folder $PRIVATE"
}
# private_data: a copy of the repository's data/ for the test to change and the game to run on, in
# private_folder: the game reads the copy, and the test changes it as data/ (a relative path)
private_data() {
	private_folder
	cp -r "$REPOSITORY/data" data || fail "cannot copy data/ to $PRIVATE"
}

# drawn COUNT [SECONDS]: waits until the game has drawn that many more frames into its window; false
# when the deadline passed first or the window is gone. The frames are counted by the xframes tool
# (XFRAMES, or built beside the screenshots in OUT); without it the test fails.
drawn() {
	local tool="${XFRAMES:-${OUT:-.}/xframes}"
	[ -x "$tool" ] || fail "no xframes tool at $tool to count drawn frames (set XFRAMES or build it there)"
	"$tool" "$wid" "$1" "${2:-$DEADLINE}"
}

# $GAME in the background, in the current folder (where it reads data/), with its output in $LOG;
# $wid is its window. Returns once the game runs: the window shows and frames are being drawn into
# it (loading draws one, then none until it is done).
# The test fails when there was no window within the deadline or the game ended first.
# The software renderer draws on the game's own thread (LP_NUM_THREADS, unless set): a worker per
# processor in each of several games at once costs more processor time in all than it saves any one.
# A sanitised game keeps 64 MB of freed memory from reuse (GAME_QUARANTINE) rather than 256: the
# renderer's buffers, made and freed for every draw, then come back from memory the game has
# touched, not from new pages, which cost the kernel's time on every processor.
start_game() {
	[ data -ef "$REPOSITORY/data" ] && fail "the game would run on the repository's data/ in $PWD: call private_data first"
	ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=${GAME_QUARANTINE:-64}" LP_NUM_THREADS="${LP_NUM_THREADS:-0}" \
		LD_PRELOAD="${GAME_PRELOAD:-}" "$GAME" > "$LOG" 2>&1 &
	game=$!
	wid=""
	local deadline=$((SECONDS + DEADLINE))
	while :; do
		wid=$(xdotool search --onlyvisible --name '^Sail$' 2>/dev/null | head -1)
		[ -n "$wid" ] && break
		kill -0 "$game" 2>/dev/null || fail "the game ended before its window showed"
		[ "$SECONDS" -lt "$deadline" ] || fail "no window within $DEADLINE s"
		pause 0.2
	done
	drawn 4 || fail "the window showed but the game drew no frames within $DEADLINE s"
}
# The window moved to the screen's top left corner, where the tests' coordinates start, and given the
# keys; with X Y, the pointer put there in the window: place_window [X Y]
place_window() {
	if [ $# -ge 2 ]; then
		xdotool windowmove --sync "$wid" 0 0 windowfocus --sync "$wid" mousemove --window "$wid" "$1" "$2"
	else
		xdotool windowmove --sync "$wid" 0 0 windowfocus --sync "$wid"
	fi || fail "cannot move the window to the top left and focus it"
}

# The game must end, after what is named (WHAT), within the seconds given (the deadline when empty),
# with the status given (0 when not; a shell's 128 + N for one ended by signal N): ended WHAT [SECONDS] [STATUS]
ended() {
	local seconds=${2:-$DEADLINE}
	local deadline=$((SECONDS + seconds))
	while kill -0 "$game" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do pause 0.1; done
	kill -0 "$game" 2>/dev/null && fail "still running $seconds s after $1"
	local code=0
	wait "$game" || code=$?
	game=""
	[ "$code" -eq "${3:-0}" ] || fail "exit code $code after $1, not ${3:-0}"
}
# Closes the window as its close button does; the game must end within the seconds given (the
# deadline) with 0
close_game() {
	"$XCLOSE" "$wid"
	ended close "${1:-$DEADLINE}"
}

# Holds what a player holds (a key, a button, a pointer position) for a fifth of a second and across
# two drawn frames, whichever is longer: the game reads its input once a step, and a whole frame may
# pass between two steps. The frames are counted from the start, so a slow frame is part of the
# moment rather than added to it.
hold() {
	local start=${EPOCHREALTIME/./}
	drawn 2
	local left=$((200000 - ${EPOCHREALTIME/./} + start))
	[ "$left" -le 0 ] || pause "0.$(printf '%06d' "$left")"
}

# A key pressed, held and let go, as a player presses it: tap KEY
tap() { xdotool keydown "$1"; hold; xdotool keyup "$1"; }
# The window given the keys: the editor's windows and the console can take them
focus() { xdotool windowfocus --sync "$wid" 2>/dev/null; }
# A key tapped into the window, which is given the keys first: key KEY
key() { focus; tap "$1"; drawn 1; }
# set_sail: from the title screen S starts the voyage, the sail furled; fails when no title shows or
# the key leaves it standing
set_sail() {
	await title 'titled title' || fail "no title screen"
	tap s
	await started '! titled started' || fail "a key did not start the game"
}
# console LINE...: each line typed into the console, opened before and closed after (it takes each
# line in the frames after its Return)
console() {
	local line
	key grave
	for line in "$@"; do xdotool type --delay 30 "$line"; xdotool key Return; drawn 2; done
	key grave
}
# A click as a hand makes it, each step held across frames: click X Y [BUTTON (1)]
click() {
	xdotool mousemove --window "$wid" "$1" "$2"; hold
	xdotool mousedown "${3:-1}"; hold
	xdotool mouseup "${3:-1}"; hold
}
# A drag with the left button: pressed at the first point, moved through the others, let go at the
# last, each step held across frames: drag X1 Y1 X2 Y2 [X3 Y3 ...]
drag() {
	xdotool mousemove --window "$wid" "$1" "$2"; hold
	xdotool mousedown 1; hold
	shift 2
	while [ $# -ge 2 ]; do xdotool mousemove --window "$wid" "$1" "$2"; hold; shift 2; done
	xdotool mouseup 1; hold
}

# Screenshots by name: shot NAME keeps the window as $OUT/$SHOTS<NAME>.png, and the helpers below
# take that NAME. A region is given as width, height, x, y. The pixq tool (PIXQ, or built beside the
# screenshots in OUT) takes the screenshots and answers the questions, one process a question; without
# it the test fails.
pixq() {
	local tool="${PIXQ:-${OUT:-.}/pixq}"
	[ -x "$tool" ] || fail "no pixq tool at $tool to take and read screenshots (set PIXQ or build it there)"
	"$tool" "$@"
}
# (the helpers below spell the same path out: a $(shotfile) in each would start a subshell a question)
shotfile() { echo "$OUT/${SHOTS-}$1.png"; }
shot() { pixq shot "$wid" "$OUT/${SHOTS-}$1.png"; }
# One channel (r, g or b) of a pixel, 0..255: shot, x, y, channel
channel() { pixq channel "$OUT/${SHOTS-}$1.png" "$2" "$3" "$4"; }
# "R G B" of a pixel: shot, x, y
rgb() { pixq rgb "$OUT/${SHOTS-}$1.png" "$2" "$3"; }
# Pixels of a region for which a condition on r, g and b holds: shot, region, condition
pixels() { pixq count "$OUT/${SHOTS-}$1.png" "$2" "$3" "$4" "$5" "$6"; }
# The title screen's steel-blue "Set sail" button (414..534, 420..450) shows: shot
titled() { [ "$(rgb "$1" 424 435)" = "43 69 96" ]; }
# Brass pixels (captions, banners and the title's lettering): shot, region
brass() { pixels "$1" "$2" "$3" "$4" "$5" "r>0.8 && g>0.6 && b<0.55"; }
# "x y count" of the pixels in a region for which a condition on r, g and b holds, x and y being their
# mean place in the window: shot, region (width, height, x, y), condition
centroid() { pixq centroid "$OUT/${SHOTS-}$1.png" "$2" "$3" "$4" "$5" "$6"; }
# Pixels within 3% of a colour (#RRGGBB): shot, region, colour
coloured() { pixq coloured "$OUT/${SHOTS-}$1.png" "$2" "$3" "$4" "$5" "$6"; }
# Bright (text) pixels, brighter than 75% grey or the level given: shot, region[, level]
bright() { pixq bright "$OUT/${SHOTS-}$1.png" "$2" "$3" "$4" "$5" "${6:-75%}"; }
# Mean brightness (0..255): shot, region
level() { pixq level "$OUT/${SHOTS-}$1.png" "$2" "$3" "$4" "$5"; }
# Pixels that differ between two shots by more than 8% or the threshold given: shot, shot, region[, threshold]
changed() { pixq changed "$OUT/${SHOTS-}$1.png" "$OUT/${SHOTS-}$2.png" "$3" "$4" "$5" "$6" "${7:-8%}"; }

# settled NAME [W H X Y [PER_THOUSAND]]: takes shot NAME once the window, or the region of it given,
# has come to rest: two shots in a row, three drawn frames apart, in which no more than one pixel in
# a thousand (or the share given) differs by over 8%. False, with a line saying what was awaited and
# how much still moved, after the deadline or once the game has ended
settled() {
	local deadline=$((SECONDS + DEADLINE)) share=${6:-1} moving area
	shot "$1" || { echo "(no shot $1 to see the window come to rest)"; return 1; }
	while :; do
		mv -f "$OUT/${SHOTS-}$1.png" "$OUT/${SHOTS-}$1-settling.png"
		drawn 3 || { echo "(awaited shot $1 at rest: no frames drawn)"; return 1; }
		shot "$1" || { echo "(awaited shot $1 at rest: no shot)"; return 1; }
		read -r moving area <<< "$(pixq moved "$OUT/${SHOTS-}$1-settling.png" "$OUT/${SHOTS-}$1.png" "${2:-100000}" "${3:-100000}" "${4:-0}" "${5:-0}" 8%)"
		if [ -n "$moving" ] && [ "$((moving * 1000))" -le "$((area * share))" ]; then
			rm -f "$OUT/${SHOTS-}$1-settling.png"
			return 0
		fi
		if [ "$SECONDS" -ge "$deadline" ]; then
			echo "(awaited shot $1 at rest for $DEADLINE s: $moving of $area pixels still changed between two shots)"
			return 1
		fi
	done
}

# view_settled NAME: settled for the whole view, which never comes wholly to rest: the sea's waves
# change up to one pixel in twenty between shots, a camera still easing into place more
view_settled() { settled "$1" 100000 100000 0 0 60 || fail "the view did not come to rest for shot $1"; }

# await NAME CONDITION [SECONDS]: takes shot NAME until the condition (shell code) holds; false, with
# a line saying what was awaited, after the deadline or once the game has ended
await() {
	local deadline=$((SECONDS + ${3:-$DEADLINE}))
	while :; do
		shot "$1" 2>/dev/null && eval "$2" && return 0
		if [ -n "$game" ] && ! kill -0 "$game" 2>/dev/null; then
			echo "(awaited shot $1 until the game ended: $2)"
			return 1
		fi
		if [ "$SECONDS" -ge "$deadline" ]; then
			echo "(awaited shot $1 for ${3:-$DEADLINE} s: $2)"
			return 1
		fi
		pause 0.4
	done
}
# printed PATTERN [SECONDS] [TIMES]: waits until the game has printed lines matching the pattern
# (grep -E), one or the number of times given; false, with a line saying what was awaited and how
# often it was seen, after the deadline (empty for DEADLINE) or once the game has ended
printed() {
	local seconds=${2:-$DEADLINE} times=${3:-1} seen ended
	local deadline=$((SECONDS + seconds))
	while :; do
		ended=""
		[ -n "$game" ] && ! kill -0 "$game" 2>/dev/null && ended=1
		seen=$(grep -cE -e "$1" "$LOG")
		[ "$seen" -ge "$times" ] && return 0
		if [ -n "$ended" ]; then
			echo "(awaited a line matching '$1' $times times until the game ended, saw it $seen times)"
			return 1
		fi
		if [ "$SECONDS" -ge "$deadline" ]; then
			echo "(awaited a line matching '$1' $times times for $seconds s, saw it $seen times)"
			return 1
		fi
		pause 0.2
	done
}
