#!/usr/bin/env bash
# Whole-program test: the game's particle effects. After a key leaves the title screen, Space fires
# the ship's cannons: white smoke shows round the ship and is gone again a few seconds later.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

displayfile=$(mktemp)
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$game" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -f "$displayfile"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$displayfile")"
unset SDL_VIDEODRIVER

LD_PRELOAD="${GAME_PRELOAD:-}" "$GAME" > "$OUT/effects.log" 2>&1 &
game=$!
wid=""
deadline=$((SECONDS + 90))
while [ -z "$wid" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$game" 2>/dev/null; do
	wid=$(xdotool search --onlyvisible --name '^Sail$' 2>/dev/null | head -1)
	[ -n "$wid" ] || sleep 0.2
done
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$OUT/effects.log"; exit 1; }

# Share of near-white pixels round the ship in the middle of the view
# A key held for a few frames, as a player presses it
tap() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; }
capture() { xwd -silent -id "$wid" | convert xwd:- "$OUT/$1"; }
smoke() { convert "$OUT/$1" -crop 300x200+324+166 +repage -fx 'min(r,min(g,b))>0.6' -format "%[fx:int(1000*mean)]" info:; }

# Wait for the first drawn frames (the background turns blue), then the sky must be clear
deadline=$((SECONDS + 40))
while :; do
	capture effects_before.png
	blue=$(convert "$OUT/effects_before.png" -format "%[fx:int(255*p{20,266}.b)]" info:)
	[ "$blue" -ge 90 ] || [ "$SECONDS" -ge "$deadline" ] && break
	sleep 0.5
done
[ "$blue" -ge 90 ] || { echo "FAIL: nothing drawn"; exit 1; }
# Leave the title screen (S keeps the sail down, so the ship stays where it is)
xdotool windowfocus --sync "$wid" 2>/dev/null
tap s
# Zoomed in on the ship, as a player watching the broadside
xdotool mousemove --window "$wid" 474 330
for _ in $(seq 10); do xdotool click 4; sleep 0.1; done
sleep 3
capture effects_before.png
before=$(smoke effects_before.png)
[ "$before" -le 40 ] || { echo "FAIL: smoke before any shot ($before per mille)"; exit 1; }

# The smoke lives about two seconds; under the sanitizers on a busy machine frames and input can
# be slow, so look several times and, like a player, press again when nothing came of it
shown=0
for _ in 1 2 3; do
	xdotool windowfocus --sync "$wid" 2>/dev/null
	xdotool keydown space; sleep 0.4; xdotool keyup space
	for _ in $(seq 10); do
		sleep 0.2
		capture effects_cannon.png
		shown=$(smoke effects_cannon.png)
		[ "$shown" -ge $((before + 15)) ] && break 2
	done
done
[ "$shown" -ge $((before + 15)) ] || { echo "FAIL: no smoke after the shot ($shown per mille)"; exit 1; }

sleep 5
capture effects_faded.png
faded=$(smoke effects_faded.png)
[ "$faded" -le $((before + 3)) ] || { echo "FAIL: smoke still there ($faded per mille)"; exit 1; }

echo "effects test passed (smoke $before, $shown, $faded per mille)"
