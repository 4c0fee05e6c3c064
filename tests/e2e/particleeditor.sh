#!/usr/bin/env bash
# Whole-program test of the particle editor: the console's "edit" opens the cannon's effect in the
# editor as a graph; its smoke's Colourise affector is chosen in the graph, its colour strip opens
# the gradient editor, and every key typed red turns the smoke of the next shot red (the game's
# smoke is grey: the effects test sees it white).
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
private_data
LOG="$OUT/particleeditor.log"; SHOTS=particleeditor_

original=$(cksum < data/cannon.pt)
start_game

# Fires and looks for red smoke round the ship in the next frames, grabbed one a frame and measured
# afterwards; prints the most red pixels seen and keeps that frame as the shot NAME
shoot() {
	local most=0 n i
	key space
	for i in $(seq 12); do shot "frame$i"; drawn 1; done
	for i in $(seq 12); do
		mv -f "$(shotfile "frame$i")" "$(shotfile frame)"
		n=$(red frame 500 300 224 120)
		[ "$n" -gt "$most" ] && { most=$n; cp "$(shotfile frame)" "$(shotfile "$1")"; }
	done
	rm -f "$(shotfile frame)"
	echo "$most"
}

# The first drawn frames turn the background blue. The effect is edited over the title screen, so
# the days that spend the crew's food start only when the game does
await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"

# The console's "edit" opens the effect in the particle editor
key grave
xdotool type --delay 60 "edit cannon.pt"
key Return
printed "Open file: cannon.pt" || fail "edit did not open cannon.pt"
key grave
# The window's caption bar names the file
await open 'captioned open 40 58' || fail "no particle editor window"

# The graph shows the system, its two emitters and their objects; the smoke's affectors reach below
# the view, so the background is dragged up until the last of them, Colourise, shows above the
# graph's foot (484; the status line is below it). It stands 250 pixels below the smoke's emitter,
# the lowest green title in the graph.
pan() {
	local points=(650 "$1") y
	for y in $(seq "$1" -20 "$2"); do points+=(650 "$y"); done
	drag "${points[@]}"
}
colouriseY() {
	shot panned
	# the lowest row of green title pixels in the graph's left part
	local bottom=""
	read -r _ _ _ bottom <<< "$(pixq span "$OUT/${SHOTS-}panned.png" 100 440 330 88 'g>0.7 && r<0.5 && b<0.5')"
	[ -n "$bottom" ] || { echo 0; return; }
	echo $((88 + bottom + 1 - 6 + 250))
}
node=0
for _ in 1 2 3; do
	node=$(colouriseY)
	[ "$node" -gt 100 ] && [ "$node" -le 470 ] && break
	pan 470 270
done
[ "$node" -gt 100 ] && [ "$node" -le 470 ] || fail "the smoke's affectors did not come into view"
click 548 "$node"
printed "-- Node selected: Colourise --" || fail "the smoke's Colourise was not selected"
shot selected
grep -q "Gradient colour : \[\[0, 0xd0e8e8e8\]" "$LOG" || fail "the panel did not show the smoke's colour"

# Its colour strip in the panel opens the gradient editor; each key is picked on the strip and
# typed red in the colour box
click 800 112
await gradient 'captioned gradient 312 124' || fail "no gradient editor"
for x in 309 387 650; do
	key_red "$x"
	drawn 2
done
await red '[ "$(channel red 480 172 r)" -ge 200 ]' || fail "the gradient did not turn red"
grep -q "Error" "$LOG" && fail "errors while editing"

# Closed again, the editor leaves the game its keys: S starts the game with the sail down, and the
# first shot's smoke is red
key F12
await closed '! captioned closed 40 58' || fail "F12 did not close the editor"
# The title's instructions panel (dark) gives way to the sea (blue) once the game starts
key s
await sailing '[ "$(channel sailing 300 330 b)" -ge 90 ]' || fail "S did not start the game"
# Shot again while no shot showed red smoke: the cannons reload in game time, which a busy machine slows
after=0
deadline=$((SECONDS + DEADLINE))
while [ "$after" -lt 40 ] && [ "$SECONDS" -lt "$deadline" ]; do
	after=$(shoot redsmoke)
done
[ "$after" -ge 40 ] || fail "the smoke did not turn red ($after red pixels)"
# Its window closed with the red smoke unsaved, the program asks first (the question's brass caption in
# the middle); Discard ends it with 0 and leaves the file as it was. A signal would not ask: it leaves
# a recovery copy instead
"$XCLOSE" "$wid"
await asked '[ "$(brass asked 140 16 312 185)" -gt 100 ]' || fail "ending with unsaved edits did not ask first"
click 474 302
ended Discard
[ "$(cksum < data/cannon.pt)" = "$original" ] || fail "Discard changed data/cannon.pt"
echo "particle editor test passed ($after red smoke pixels)"
