#!/usr/bin/env bash
# Whole-program test: started where there is no display (neither DISPLAY nor WAYLAND_DISPLAY, as over
# a plain ssh login) and no video driver named, the game says so in one line, with what to set, and
# ends with 1 before it loads anything, rather than run on unseen; with SDL_VIDEODRIVER=offscreen it
# runs without a display, as the unit tests do, until a SIGTERM ends it by its own path.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/nodisplay-game.log"
LINE="Fatal: No display to open the window on: set DISPLAY (or WAYLAND_DISPLAY), or SDL_VIDEODRIVER=offscreen to run without one"

# A Wayland compositor's socket is looked for in XDG_RUNTIME_DIR: an empty one has none, as a login
# without a desktop has none
runtime=$(mktemp -d) || fail "cannot make a temporary folder"
private+=("$runtime")
# without_display [NAME=VALUE...]: the game started in the background with neither display and no
# driver named, the settings given added, its output in $LOG (the X server of display.sh runs on,
# unnamed)
without_display() {
	env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" "$@" \
		ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=${GAME_QUARANTINE:-64}" LP_NUM_THREADS="${LP_NUM_THREADS:-0}" \
		LD_PRELOAD="${GAME_PRELOAD:-}" "$GAME" > "$LOG" 2>&1 &
	game=$!
}

without_display
ended "a start without a display" "$DEADLINE" 1
[ "$(grep -cxF "$LINE" "$LOG")" -eq 1 ] || fail "the end without a display did not say, once, '$LINE'"
grep -q "^Loaded" "$LOG" && fail "the game loaded its data before it ended for want of a display"

# Offscreen, asked for by name, it runs: its loop has begun once it catches the end signals, SIGTERM
# (15) among them in the process's mask of caught signals
without_display SDL_VIDEODRIVER=offscreen
catching_term() {
	local mask
	mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$game/status" 2>/dev/null)
	[ -n "$mask" ] && [ $(((0x$mask >> 14) & 1)) -eq 1 ]
}
deadline=$((SECONDS + DEADLINE))
until catching_term; do
	kill -0 "$game" 2>/dev/null || fail "offscreen, the game ended before its loop began"
	[ "$SECONDS" -lt "$deadline" ] || fail "offscreen, the game's loop did not begin (SIGTERM caught) within $DEADLINE s"
	pause 0.2
done
kill -TERM "$game"
ended "SIGTERM offscreen" "$DEADLINE" 143
grep -qxF "Ending on SIGTERM" "$LOG" || fail "offscreen, the game did not end by its own path on SIGTERM"
grep -qF "Fatal:" "$LOG" && fail "offscreen, the game said it could not run"
echo "no-display test passed"
