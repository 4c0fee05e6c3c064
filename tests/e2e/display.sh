# Sourced by the whole-program tests: a private X server, the game started on it and its window,
# and the means to look at that window and to wait on it. On exit the game is stopped before the
# server goes: a program that loses its display while it is shutting down can hang there, and the
# test would wait for it until its time limit.
# A test sets LOG (the game's output) and SHOTS (the start of its screenshots' names) and keeps its
# screenshots in OUT.

displayfile=$(mktemp)
Xvfb -displayfd 4 -screen 0 "${SCREEN:-1280x800x24}" -nolisten tcp 4>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
game=""

# Asks the game to end, and kills it if it has not within ten seconds; nothing to do once it has ended
stop_game() {
	[ -n "$game" ] || return 0
	kill "$game" 2>/dev/null
	for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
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
}
trap cleanup EXIT

for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$displayfile")"
unset SDL_VIDEODRIVER

# $GAME in the background with its output in $LOG; $wid is its window. The test fails when none
# showed within 90 seconds or the game ended first
start_game() {
	LD_PRELOAD="${GAME_PRELOAD:-}" "$GAME" > "$LOG" 2>&1 &
	game=$!
	wid=""
	local deadline=$((SECONDS + 90))
	while [ -z "$wid" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$game" 2>/dev/null; do
		wid=$(xdotool search --onlyvisible --name '^Sail$' 2>/dev/null | head -1)
		[ -n "$wid" ] || sleep 0.2
	done
	[ -n "$wid" ] || fail "no window"
}

fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$LOG"; exit 1; }

# Closes the window as its close button does; the game must end within the seconds given (10) with 0
close_game() {
	"$XCLOSE" "$wid"
	for _ in $(seq $((${1:-10} * 10))); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
	kill -0 "$game" 2>/dev/null && fail "still running after close"
	local code=0
	wait "$game" || code=$?
	game=""
	[ "$code" -eq 0 ] || fail "exit code $code"
}

# Lets a few frames pass (0.8 seconds or those given); the sanitizer build on a busy machine is slow
frames() { sleep "${1:-0.8}"; }
# A key held for a few frames, as a player presses it
tap() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; }

# Screenshots by name: shot NAME keeps the window as $OUT/$SHOTS<NAME>.png, and the helpers below
# take that NAME. A region is given as width, height, x, y.
shotfile() { echo "$OUT/${SHOTS-}$1.png"; }
shot() { xwd -silent -id "$wid" | convert xwd:- "$(shotfile "$1")"; }
# One channel (r, g or b) of a pixel, 0..255: shot, x, y, channel
channel() { convert "$(shotfile "$1")" -format "%[fx:int(255*p{$2,$3}.$4)]" info:; }
# "R G B" of a pixel: shot, x, y
rgb() { convert "$(shotfile "$1")" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
# Pixels of a region for which a condition on r, g and b holds: shot, region, condition
pixels() { convert "$(shotfile "$1")" -crop "$2x$3+$4+$5" +repage -fx "($6) ? 1 : 0" \
	-colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:; }
# Brass pixels (captions, banners and the title's lettering): shot, region
brass() { pixels "$1" "$2" "$3" "$4" "$5" "r>0.8 && g>0.6 && b<0.55"; }
# Pixels within 3% of a colour: shot, region, colour
coloured() { convert "$(shotfile "$1")" -crop "$2x$3+$4+$5" +repage -fuzz 3% -fill white -opaque "$6" -fill black +opaque white \
	-format "%[fx:int(mean*w*h)]" info:; }
# Bright (text) pixels, brighter than 75% grey or the level given: shot, region[, level]
bright() { convert "$(shotfile "$1")" -crop "$2x$3+$4+$5" +repage -colorspace gray -threshold "${6:-75%}" \
	-format "%[fx:int(mean*w*h+0.5)]" info:; }
# Mean brightness (0..255): shot, region
level() { convert "$(shotfile "$1")" -crop "$2x$3+$4+$5" +repage -colorspace gray -format "%[fx:int(255*mean)]" info:; }
# Pixels that differ between two shots by more than 8% or the threshold given: shot, shot, region[, threshold]
changed() { convert "$(shotfile "$1")" "$(shotfile "$2")" -compose difference -composite \
	-crop "$3x$4+$5+$6" +repage -colorspace gray -threshold "${7:-8%}" -format "%[fx:int(mean*w*h+0.5)]" info:; }

# await NAME CONDITION [SECONDS]: takes shot NAME until the condition (shell code) holds; false
# after 40 seconds or those given
await() {
	local deadline=$((SECONDS + ${3:-40}))
	while :; do
		shot "$1"
		eval "$2" && return 0
		[ "$SECONDS" -lt "$deadline" ] || return 1
		sleep 0.4
	done
}
# printed PATTERN [SECONDS]: waits until the game has printed a line matching the pattern (grep -E);
# false after 30 seconds or those given
printed() {
	local deadline=$((SECONDS + ${2:-30}))
	until grep -qE "$1" "$LOG"; do
		[ "$SECONDS" -lt "$deadline" ] || return 1
		sleep 0.2
	done
}
