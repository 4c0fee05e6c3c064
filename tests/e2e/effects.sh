#!/usr/bin/env bash
# Whole-program test: after a key leaves the title screen, Space fires the ship's cannons (their smoke,
# the balls' trails and the splashes come from the particle effects); the HUD's ammunition line counts
# the shots.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"
LOG="$OUT/effects.log"; SHOTS=effects_

start_game

# Wait for the first drawn frames (the background turns blue)
await before '[ "$(channel before 20 266 b)" -ge 90 ]' || fail "nothing drawn"
# Leave the title screen (S keeps the sail down, so the ship stays where it is)
xdotool windowfocus --sync "$wid" 2>/dev/null
tap s
sleep 3
shot before
# The HUD's ammunition line (x 10..246, y 62..84) before and after Space
ammo() { changed before "$1" 230 22 14 62 10%; }
shown=0
for _ in 1 2 3; do
	xdotool windowfocus --sync "$wid" 2>/dev/null
	xdotool keydown space; sleep 0.4; xdotool keyup space
	for _ in $(seq 10); do
		sleep 0.2
		shot cannon
		shown=$(ammo cannon)
		[ "$shown" -ge 20 ] && break 2
	done
done
[ "$shown" -ge 20 ] || fail "Space did not fire (the ammunition line did not change)"
grep -q "Particle" "$LOG" && fail "particle errors"
# The balls' smoke trails load with their ribbon material (a frame of them in flight, once the
# cannons have reloaded, is kept to look at)
sleep 1.5
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool keydown space; sleep 0.25; shot trail; xdotool keyup space
grep -Eqi "trail|ribbon" "$LOG" && fail "trail errors"
echo "effects test passed (ammunition line changed in $shown pixels)"
