#!/usr/bin/env bash
# Whole-program test of the particle editor: the console's "edit" opens the cannon's effect in the
# editor as a graph; its smoke's Colourise affector is chosen in the graph, its colour strip opens
# the gradient editor, and every key typed red turns the smoke of the next shot red (the game's
# smoke is grey: the effects test sees it white).
set -u
GAME="$1"; OUT="${2:-/tmp}"
cd "$(dirname "$0")/../.."

. "$(dirname "$(readlink -f "$0")")/display.sh"

start_game "$OUT/particleeditor.log"
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$OUT/particleeditor.log"; exit 1; }

fail() { echo "FAIL: $1"; grep -v "^Load" "$OUT/particleeditor.log" | tail -20; exit 1; }
tap() { xdotool windowfocus --sync "$wid" 2>/dev/null; xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }
capture() { xwd -silent -id "$wid" | convert xwd:- "$OUT/$1"; }
# Held long enough that a slow frame cannot swallow the press and the release in one step
click() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.4; xdotool mousedown 1; sleep 0.6; xdotool mouseup 1; sleep 0.8; }
# Strongly red pixels (red over 0.6, green and blue under 0.3) in a region WxH+X+Y of a capture
red() { convert "$OUT/$1" -crop "$2" +repage -fx 'r>0.6&&g<0.3&&b<0.3' -format "%[fx:int(mean*w*h+0.5)]" info:; }
# Red of one pixel, 0..255
redAt() { convert "$OUT/$1" -format "%[fx:int(255*p{$2,$3}.r)]" info:; }
# await NAME CONDITION [SECONDS]: captures NAME until the condition holds, for up to 20 seconds
await() {
	local deadline=$((SECONDS + ${3:-20}))
	while :; do
		capture "$1"
		eval "$2" && return 0
		[ "$SECONDS" -ge "$deadline" ] && return 1
		sleep 0.5
	done
}
# Fires and looks for red smoke round the ship in the next frames, grabbed quickly and measured
# afterwards; prints the most red pixels seen and keeps that frame as NAME
shoot() {
	local most=0 n i
	tap space
	for i in $(seq 12); do xwd -silent -id "$wid" -out "$OUT/shot$i.xwd"; sleep 0.05; done
	for i in $(seq 12); do
		convert "$OUT/shot$i.xwd" "$OUT/shot.png"
		n=$(red shot.png 500x300+224+120)
		[ "$n" -gt "$most" ] && { most=$n; cp "$OUT/shot.png" "$OUT/$1"; }
		rm -f "$OUT/shot$i.xwd"
	done
	rm -f "$OUT/shot.png"
	echo "$most"
}

# The first drawn frames turn the background blue. The effect is edited over the title screen, so
# the days that spend the crew's food start only when the game does
await particleeditor_start.png '[ "$(convert "$OUT/particleeditor_start.png" -format "%[fx:int(255*p{20,266}.b)]" info:)" -ge 90 ]' 60 \
	|| fail "nothing drawn"
sleep 2

# The console's "edit" opens the effect in the particle editor; the console is asked again when a
# slow frame lost the key that opens it
for _ in 1 2 3; do
	tap grave
	sleep 1.5
	xdotool type --delay 60 "edit cannon.pt"
	sleep 0.3
	tap Return
	for _ in $(seq 20); do grep -q "Open file: cannon.pt" "$OUT/particleeditor.log" && break 2; sleep 0.5; done
	tap grave
	sleep 1.5
done
grep -q "Open file: cannon.pt" "$OUT/particleeditor.log" || fail "edit did not open cannon.pt"
sleep 0.5
tap grave
# The window's caption bar names the file: brass letters on its bar
await particleeditor_open.png '[ "$(convert "$OUT/particleeditor_open.png" -crop 220x16+40+58 +repage -fx "r>0.7&&g>0.5&&b<0.5" -format "%[fx:int(mean*w*h)]" info:)" -gt 20 ]' \
	|| fail "no particle editor window"

# The graph shows the system, its two emitters and their objects; the smoke's affectors reach below
# the view, so the background is dragged up until the last of them, Colourise, shows. It stands 250
# pixels below the smoke's emitter, the lowest green title in the graph.
pan() {
	xdotool mousemove --window "$wid" 650 "$1"; sleep 0.4
	xdotool mousedown 1; sleep 0.6
	local y
	for y in $(seq "$1" -20 "$2"); do xdotool mousemove --window "$wid" 650 "$y"; sleep 0.1; done
	sleep 0.4; xdotool mouseup 1; sleep 0.6
}
colouriseY() {
	capture particleeditor_panned.png
	local box
	box=$(convert "$OUT/particleeditor_panned.png" -crop 100x440+330+88 +repage -fx 'g>0.7&&r<0.5&&b<0.5' -format "%@" info:)
	local h=${box#*x}; h=${h%%+*}
	local y=${box##*+}
	[ "$h" -gt 0 ] 2>/dev/null || { echo 0; return; }
	echo $((88 + y + h - 6 + 250))
}
node=0
for _ in 1 2 3; do
	node=$(colouriseY)
	[ "$node" -gt 100 ] && [ "$node" -le 500 ] && break
	pan 500 300
done
[ "$node" -gt 100 ] && [ "$node" -le 500 ] || fail "the smoke's affectors did not come into view"
for _ in 1 2 3; do
	click 548 "$node"
	grep -q -- "-- Node selected: Colourise --" "$OUT/particleeditor.log" && break
done
capture particleeditor_selected.png
grep -q -- "-- Node selected: Colourise --" "$OUT/particleeditor.log" || fail "the smoke's Colourise was not selected"
grep -q "Gradient colour : \[\[0, 0xd0e8e8e8\]" "$OUT/particleeditor.log" || fail "the panel did not show the smoke's colour"


# Its colour strip in the panel opens the gradient editor; each key is picked on the strip and
# typed red in the colour box
gradientShown() { [ "$(convert "$OUT/particleeditor_gradient.png" -crop 220x16+312+124 +repage -fx "r>0.7&&g>0.5&&b<0.5" -format "%[fx:int(mean*w*h)]" info:)" -gt 20 ]; }
for _ in 1 2 3; do
	click 800 112
	capture particleeditor_gradient.png
	gradientShown && break
done
gradientShown || fail "no gradient editor"
for x in 309 387 650; do
	click "$x" 172
	click 568 231
	xdotool key End; xdotool key --delay 30 --repeat 12 BackSpace
	xdotool type --delay 40 "ff2010"
	xdotool key Return
	sleep 0.5
done
capture particleeditor_red.png

grep -q "Error" "$OUT/particleeditor.log" && fail "errors while editing"
[ "$(redAt particleeditor_red.png 480 172)" -ge 200 ] || fail "the gradient did not turn red"

# Closed again, the editor leaves the game its keys: S starts the game with the sail down, and the
# first shot's smoke is red
editorShown() { [ "$(convert "$OUT/$1" -crop 220x16+40+58 +repage -fx "r>0.7&&g>0.5&&b<0.5" -format "%[fx:int(mean*w*h)]" info:)" -gt 20 ]; }
for _ in 1 2 3; do
	tap F12
	sleep 1
	capture particleeditor_closed.png
	editorShown particleeditor_closed.png || break
done
editorShown particleeditor_closed.png && fail "F12 did not close the editor"
# The title's instructions panel (dark) gives way to the sea (blue) once the game starts
for _ in 1 2 3; do
	tap s
	sleep 3
	capture particleeditor_sailing.png
	[ "$(convert "$OUT/particleeditor_sailing.png" -format "%[fx:int(255*p{300,330}.b)]" info:)" -ge 90 ] && break
done
# (a slow frame may swallow Space: the shot is tried again)
after=0
for _ in 1 2 3; do
	after=$(shoot particleeditor_redsmoke.png)
	[ "$after" -ge 40 ] && break
	sleep 2
done
[ "$after" -ge 40 ] || fail "the smoke did not turn red ($after red pixels)"
echo "particle editor test passed ($after red smoke pixels)"
