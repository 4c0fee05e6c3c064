# Sourced by the whole-program tests: a private X server, the game started on it and its window.
# On exit the game is stopped before the server goes: a program that loses its display while it is
# shutting down can hang there, and the test would wait for it until its time limit.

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

# start_game LOG: $GAME in the background with its output in LOG; $wid is its window, or empty when
# none showed within 90 seconds or the game ended first
start_game() {
	LD_PRELOAD="${GAME_PRELOAD:-}" "$GAME" > "$1" 2>&1 &
	game=$!
	wid=""
	local deadline=$((SECONDS + 90))
	while [ -z "$wid" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$game" 2>/dev/null; do
		wid=$(xdotool search --onlyvisible --name '^Sail$' 2>/dev/null | head -1)
		[ -n "$wid" ] || sleep 0.2
	done
}
