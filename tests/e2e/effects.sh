#!/usr/bin/env bash
# Whole-program test: after a key leaves the title screen, Space fires the ship's cannons (their smoke,
# the balls' trails and the splashes come from the particle effects); the HUD's ammunition line counts
# the shots.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/effects.log"; SHOTS=effects_

start_game

# Wait for the first drawn frames (the background turns blue)
await before '[ "$(channel before 20 266 b)" -ge 90 ]' || fail "nothing drawn"
# Leave the title screen (S keeps the sail down, so the ship stays where it is): its steel-blue
# "Set sail" button goes and the HUD shows
key s
await before '! titled before' || fail "a key did not leave the title screen"
settled before 230 22 14 62 || fail "the window did not come to rest for shot before"
# The HUD's ammunition line (x 10..246, y 62..84) before and after Space
ammo() { changed before "$1" 230 22 14 62 10%; }
key space
await cannon '[ "$(ammo cannon)" -ge 20 ]' || fail "Space did not fire (the ammunition line did not change)"
grep -q "Particle" "$LOG" && fail "particle errors"
# The balls' smoke trails load with their ribbon material. Space again once the cannons have reloaded
# (in game time, which a busy machine slows): the line changes again, and a frame of the balls in
# flight is kept to look at
fired=""
deadline=$((SECONDS + DEADLINE))
while [ -z "$fired" ] && [ "$SECONDS" -lt "$deadline" ]; do
	key space
	await trail '[ "$(changed cannon trail 230 22 14 62 10%)" -ge 20 ]' 10 >/dev/null && fired=1
done
[ -n "$fired" ] || fail "Space did not fire again once the cannons had reloaded"
grep -Eqi "trail|ribbon" "$LOG" && fail "trail errors"
echo "effects test passed (ammunition line changed in $(ammo cannon) pixels)"
