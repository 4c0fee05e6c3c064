#!/usr/bin/env bash
# Whole-program test: after a key leaves the title screen, Space fires the ship's cannons (their smoke,
# the balls' trails and the splashes come from the particle effects); the HUD's ammunition line counts
# the shots.
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"

start_game "$OUT/effects.log"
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
sleep 3
capture effects_before.png
# The HUD's ammunition line (x 10..246, y 62..84) before and after Space
ammo() { convert "$OUT/effects_before.png" "$OUT/$1" -compose difference -composite -crop 230x22+14+62 +repage \
	-colorspace gray -threshold 10% -format "%[fx:int(mean*w*h+0.5)]" info:; }
shown=0
for _ in 1 2 3; do
	xdotool windowfocus --sync "$wid" 2>/dev/null
	xdotool keydown space; sleep 0.4; xdotool keyup space
	for _ in $(seq 10); do
		sleep 0.2
		capture effects_cannon.png
		shown=$(ammo effects_cannon.png)
		[ "$shown" -ge 20 ] && break 2
	done
done
[ "$shown" -ge 20 ] || { echo "FAIL: Space did not fire (the ammunition line did not change)"; exit 1; }
grep -q "Particle" "$OUT/effects.log" && { echo "FAIL: particle errors"; cat "$OUT/effects.log"; exit 1; }
# The balls' smoke trails load with their ribbon material (a frame of them in flight, once the
# cannons have reloaded, is kept to look at)
sleep 1.5
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool keydown space; sleep 0.25; capture effects_trail.png; xdotool keyup space
grep -Eqi "trail|ribbon" "$OUT/effects.log" && { echo "FAIL: trail errors"; cat "$OUT/effects.log"; exit 1; }
echo "effects test passed (ammunition line changed in $shown pixels)"
