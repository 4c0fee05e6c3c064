#!/usr/bin/env bash
# Whole-program test of the compositor editor: F12 opens the editor's tool panel, its compositor button
# opens the editor with the game's whole graph in view at full size, the Output node too, every
# connector with a socket to be seen; a
# compositor dragged out of the list becomes a node in the graph, and a link drawn from its output's
# socket, found in a screenshot as a player finds it, recompiles the running chain and prints the graph
# under its name, and the window's status line says that the new node's other input is not connected
# (compositor-warned.png); F12 closes the editor and the game shows again. Screenshots are kept as compositor-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/compositor-e2e.log"; SHOTS=compositor-

start_game
place_window 940 525

# The graph view's near-black background under a point of the window
graphShown() { local r g b; read -r r g b <<< "$(rgb "$1" 400 400)"; [ "$r" -lt 20 ] && [ "$g" -gt 8 ] && [ "$b" -lt 35 ]; }

# The title screen's steel-blue "Set sail" button says the game is up
await game 'titled game' || fail "no title screen"
graphShown game && fail "the graph view shows before the editor was opened"

# F12: the tool panel along the top; the compositor's toggle button is its second
key F12
await panel 'grep -q "^------ EDITOR ------" "$LOG" && [ "$(changed game panel 160 30 258 10)" -gt 300 ]' || fail "F12 did not show the editor's panel"
click 369 28
await opened 'graphShown opened' || fail "the compositor button did not open the editor"
grep -q "Error" "$LOG" && fail "errors while opening the editor"
# The status line under the graph (its light text) says nothing before a compile
STATUS="536 34 192 470"
[ "$(bright opened $STATUS)" -lt 20 ] || fail "the status line shows text before anything was compiled: $(bright opened $STATUS) bright pixels"

# The graph view (the window's middle column), as width, height, left and top; while no compositor's
# details are shown it reaches across their column as well (WHOLE)
VIEW="536 420 192 84"
WHOLE="732 420 192 84"
# Every connector socket in the view (or the region given) that shows whole, as "x y width height" of
# its round fill, one a line, left to right: the sockets are the view's teal discs (lit or not), and
# nothing else there is teal. A shot[, region].
sockets() {
	pixq components "$OUT/${SHOTS-}$1.png" ${2:-$VIEW} 'r<0.35 && g>0.5 && b>0.4 && g>r+0.25' |
		awk -v ox=192 -v oy=84 '$1 >= 12 && $2 >= 12 && $1 <= 24 && $2 <= 24 { print $3 + ox, $4 + oy, $1, $2 }' | sort -n -k1,1 -k2,2
}
# The centre of the socket on line N of a list of sockets
centre() { sed -n "$2p" <<< "$1" | awk '{ print int($1 + $3 / 2), int($2 + $4 / 2) }'; }
# The sockets of a list in the top row of the graph, left to right
top_row() { sort -n -k2,2 -k1,1 <<< "$1" | awk 'NR == 1 { y = $2 } $2 <= y + 4' | sort -n -k1,1; }

# The graph shows at full size: every connector has a socket as large as the editor's buttons, and the
# nodes' titles (brass) are as tall as the editor's other text: "reflection", "scene", "final" reach
# 10 pixels from the top of their tallest letters to the foot of their lowest
before=$(sockets opened)
[ "$(wc -l <<< "$before")" -ge 4 ] || fail "fewer than four sockets seen in the graph: $before"
awk '$3 < 16 || $4 < 16 { exit 1 }' <<< "$before" || fail "sockets smaller than 16 pixels: $before"
titles=$(pixq components "$OUT/${SHOTS-}opened.png" $VIEW 'r>0.8 && g>0.6 && b<0.55' | awk '$2 > h { h = $2 } END { print h + 0 }')
[ "$titles" -ge 10 ] || fail "the nodes' titles are $titles pixels high, not as legible as the editor's other text"

# The whole graph is in view, the Output node too, where a newcomer sees where the chain ends: the top
# row holds six sockets (reflection's output, scene's and final's input and output, the Output node's
# input), the last under the Output node's brass title, and along the line through that socket the
# node's body (20,30,42) gives way to the view's near-black (11,17,24) before the view's right edge
row=$(top_row "$(sockets opened "$WHOLE")")
[ "$(wc -l <<< "$row")" -eq 6 ] || fail "the graph's top row shows $(wc -l <<< "$row") sockets whole, not six with the Output node's: $row"
read -r outX outY <<< "$(centre "$row" 6)"
[ "$(brass opened 70 22 $((outX - 8)) $((outY - 34)))" -gt 40 ] ||
	fail "no Output title above the last socket at ($outX, $outY): $(brass opened 70 22 $((outX - 8)) $((outY - 34))) brass pixels"
ends=$(pixq pixels "$OUT/${SHOTS-}opened.png" $((924 - outX)) 1 "$outX" "$outY" | awk '
	{
		body = $3 >= 16 && $3 <= 24 && $4 >= 26 && $4 <= 34 && $5 >= 38 && $5 <= 46
		if(body) seen = 1
		else if(seen && $3 <= 14 && $4 <= 20 && $5 <= 28) { print $1; exit }
	}')
[ -n "$ends" ] || fail "the Output node, its input socket at ($outX, $outY), does not end inside the view (up to x 924)"

# The compositor "scene" (third row of the list) dragged into the graph becomes a node there, with a
# socket for its input and one for its output
drag 55 356 110 350 220 340 340 330 450 330
await dropped '[ "$(sockets dropped | wc -l)" -ge $(($(wc -l <<< "$before") + 2)) ]' || fail "dragging a compositor did not add a node with sockets: $(sockets dropped)"
after=$(sockets dropped)
# Its output is the new socket furthest right
added=$(grep -vxF -f <(printf '%s\n' "$before") <<< "$after")
[ "$(wc -l <<< "$added")" -eq 2 ] || fail "the new node has no input and output socket apart from the others: $added"
read -r fromX fromY <<< "$(centre "$added" 2)"
# Nothing is compiled for a node that feeds nothing yet, and the status line says so
printed '^Added scene: it is compiled into the chain once a link joins it to the graph$' ||
	fail "the status line did not say that the dropped node counts once linked"
[ "$(bright dropped $STATUS)" -gt 150 ] || fail "the window's status line does not show the added node: $(bright dropped $STATUS) bright pixels"
grep -q "Compiled" "$LOG" && fail "dropping a node that feeds nothing compiled the graph: $(grep Compiled "$LOG")"

# The graph reads left to right reflection, scene, final, Output: the fourth socket of the top row is
# the input of "final" (the Output node stands beyond the view's right edge once the dragged
# compositor's details take their column)
top=$(top_row "$before")
read -r toX toY <<< "$(centre "$top" 4)"
[ -n "${toY:-}" ] || fail "no fourth socket in the graph's top row: $top"

# A link drawn from the one socket to the other recompiles the running chain and prints the graph
# with the new node feeding "final"
drag "$fromX" "$fromY" $((fromX + 20)) $((fromY - 40)) $(((fromX + toX) / 2)) $(((fromY + toY) / 2)) $((toX - 10)) $((toY + 10)) "$toX" "$toY"
await linked 'grep -q "<link a=\"scene~[0-9]*\" b=\"final\" key=\"image\"/>" "$LOG" && grep -q "name=\"Main\"" "$LOG"' || fail "drawing a link from socket ($fromX, $fromY) to socket ($toX, $toY) did not link the new node to final"
# The new node's input "reflection" is left open, a mistake: the chain runs without it, and the window
# says so in its status line rather than that all went well
printed "^Warning: Compiled with 1 problem; the game runs it so: Compositior scene input 'reflection' not connected$" ||
	fail "the compile did not say that the new node's input is not connected"
grep -q "Compiled succesfully" "$LOG" && fail "a graph with an input not connected was said to have compiled successfully"
await warned '[ "$(bright warned $STATUS)" -gt 150 ]' || fail "the window's status line does not show the compile's outcome: $(bright warned $STATUS) bright pixels"
# The drag drew a link and did not pan the view: the sockets stand where they stood, once the view no
# longer shows the drag (while a link is drawn, the outputs it cannot end on are dimmed)
await unpanned '[ "$(sockets unpanned)" = "$after" ]' 60 || fail "the sockets moved while the link was drawn: $(sockets unpanned)"

# F12 again: the editor goes, the game (drawn through the new chain) shows
key F12
await closed '! graphShown closed && [ "$(changed opened closed 600 300 240 100)" -gt 5000 ]' || fail "F12 did not close the editor"
echo "compositor editor test passed"
