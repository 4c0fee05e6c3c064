#!/usr/bin/env bash
# Whole-program test: the game opens its window on a private X server, draws a frame that is not blank,
# and exits with 0 when the window is asked to close.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"

start_game "$OUT/game.log"
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$OUT/game.log"; exit 1; }
sleep 0.5
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry | awk '{print $2}')
[ "$geometry" = "948x533" ] || { echo "FAIL: window is $geometry, not 948x533"; exit 1; }

# The data set through the graph "Main": grey-blue sea behind a wooden crate in the middle.
# The first frames can take a while under the sanitizers on a busy machine, so the capture is
# retried until something is drawn; a capture that stays blank (black) means nothing was.
channel() { convert "$OUT/window.png" -format "%[fx:int(255*p{$1,$2}.$3)]" info:; }
deadline=$((SECONDS + 40))
while :; do
	xwd -silent -id "$wid" | convert xwd:- "$OUT/window.png"
	edgeRed=$(channel 20 266 r); edgeBlue=$(channel 20 266 b)
	[ "$edgeBlue" -ge 90 ] || [ "$SECONDS" -ge "$deadline" ] && break
	sleep 0.5
done
[ "$edgeBlue" -ge 90 ] && [ "$edgeRed" -lt "$edgeBlue" ] || { echo "FAIL: background is $edgeRed/$edgeBlue (red/blue)"; exit 1; }
# The title screen over the sea: the instructions' navy panel in the middle, darker than the sea at the edge
panelBlue=$(channel 474 300 b)
[ "$panelBlue" -lt $((edgeBlue - 30)) ] || { echo "FAIL: no title screen in the middle (blue $panelBlue, sea $edgeBlue)"; exit 1; }

"$XCLOSE" "$wid"
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then echo "FAIL: still running after close"; exit 1; fi
wait "$game"; code=$?
[ "$code" -eq 0 ] || { echo "FAIL: exit code $code"; cat "$OUT/game.log"; exit 1; }
echo "window test passed"
