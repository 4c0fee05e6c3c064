#!/usr/bin/env bash
# Whole-program test: the game opens its window on a private X server, draws a frame that is not blank,
# and exits with 0 when the window is asked to close.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/game.log"; SHOTS=

start_game
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry | awk '{print $2}')
[ "$geometry" = "948x533" ] || fail "window is $geometry, not 948x533"

# The data set through the graph "Main": grey-blue sea behind a wooden crate in the middle.
# The first frames can take a while under the sanitizers on a busy machine, so the capture is
# retried until something is drawn; a capture that stays blank (black) means nothing was.
await window '[ "$(channel window 20 266 b)" -ge 90 ]'
read -r edgeRed _ edgeBlue <<< "$(rgb window 20 266)"
[ "$edgeBlue" -ge 90 ] && [ "$edgeRed" -lt "$edgeBlue" ] || fail "background is $edgeRed/$edgeBlue (red/blue)"
# The title screen over the sea: the instructions' navy panel in the middle, darker than the sea at the edge
panelBlue=$(channel window 474 300 b)
[ "$panelBlue" -lt $((edgeBlue - 30)) ] || fail "no title screen in the middle (blue $panelBlue, sea $edgeBlue)"

close_game
echo "window test passed"
