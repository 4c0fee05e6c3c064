#!/usr/bin/env bash
# Whole-program test of the editor: F12 opens its tool panel over the title screen, the first tool
# button opens the layout viewer, a name typed into its filter leaves the player's ship in the tree,
# a click on that row puts the gizmo on the ship, and once the title screen is gone dragging the
# gizmo's X handle moves the ship (its x box changes, its height box does not). F12 closes the editor
# and the game shows again; the program still closes with 0. Screenshots are kept as editor-*.png
# in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/editor-game.log"; SHOTS=editor-

start_game
xdotool windowfocus --sync "$wid" mousemove --window "$wid" 300 500 || fail "cannot focus the window"

# The patches of pure red pixels of shot $1 that are not red in shot $2, around the middle of the
# scene (400 x 350 from 200, 100: clear of the game's panel, whose low food shows red, and of the
# editor's window), "W H X Y AREA" a line, the largest first
redpatches() { pixq components "$OUT/${SHOTS-}$1.png" 400 350 200 100 'r>0.55 && g<0.2 && b<0.2' unless "$OUT/${SHOTS-}$2.png"; }

# Wait for the first drawn frame (the sea is grey-blue, a blank window black)
await first '[ "$(level first 40 40 20 250)" -ge 60 ]' || fail "nothing drawn"
view_settled game

# F12: the editor's tool panel along the top, right of the HUD
xdotool key F12
await editor '[ "$(changed game editor 172 42 256 8 3%)" -gt 1500 ]' || fail "F12 showed no tool panel"
grep -q "^------ EDITOR ------$" "$LOG" || fail "the editor was not built"
grep -qE "Can't find template|Skin .* undefined|layout viewer (has no|widget)" "$LOG" && fail "the editor's files are incomplete"

# The first tool button opens the layout viewer at the right of the window
click 335 29
await viewer '[ "$(changed editor viewer 310 460 626 60 3%)" -gt 60000 ] && [ "$(bright viewer 200 20 670 136)" -gt 40 ]' ||
	fail "the layout viewer did not open with its tree"
settled viewer 310 460 626 60 || fail "the window did not come to rest for shot viewer"

# Only the player's ship and its ancestor stay once its name is typed into the filter
click 760 99
xdotool type --delay 60 "Gull"
await filtered '[ "$(bright filtered 200 140 670 158)" -lt 10 ] && [ "$(bright filtered 200 18 670 137)" -gt 20 ]' ||
	fail "the filter did not leave one row below the root"

# Choosing the ship's row shows its transform and puts the gizmo on it
click 740 146
xdotool mousemove --window "$wid" 780 460
await selected '[ "$(bright selected 280 150 630 330)" -gt 300 ]' || fail "no properties for the chosen row"
# The title screen's panels hide the ship: a key the editor does not take (the tree has the
# focus now) sets sail, and S keeps the sail down, so the ship stays where it is
xdotool key s
# (the instructions' lines left of the ship are gone)
[ "$(bright filtered 220 55 240 335)" -gt 100 ] || fail "no title screen to leave"
await sailing '[ "$(bright sailing 220 55 240 335)" -lt 10 ]' || fail "the title screen did not go"
view_settled sailing
# The gizmo's red X handle, found around the middle of the scene where the ship is
patches=$(redpatches sailing filtered)
reds=$(awk '{ n += $5 } END { print n + 0 }' <<< "$patches")
[ "$reds" -gt 15 ] || fail "no red X handle of the gizmo in the scene"
# Only the largest patch: a few red pixels elsewhere (the flag at the ship's masthead, which the
# title's view showed elsewhere) would stretch the box, and a drag from its middle would miss the handle
read -r bw bh bx by _ <<< "$(head -1 <<< "$patches")"
[ -n "${bw:-}" ] || fail "the X handle could not be found"
bx=$((bx + 200)); by=$((by + 100))
# The handle runs from the ship (the corner nearer the middle of the window) to its tip
cx=474; cy=266
x0=$bx; y0=$by; x1=$((bx + bw)); y1=$((by + bh))
d() { echo $(( ($1 - cx) * ($1 - cx) + ($2 - cy) * ($2 - cy) )); }
best=""; for c in "$x0 $y0 $x1 $y1" "$x1 $y0 $x0 $y1" "$x0 $y1 $x1 $y0" "$x1 $y1 $x0 $y0"; do
	set -- $c
	if [ -z "$best" ] || [ "$(d "$1" "$2")" -lt "$(d $best)" ]; then best="$1 $2"; tip="$3 $4"; fi
done
read -r sx sy <<<"$best"; read -r tx ty <<<"$tip"
gx=$(( (sx + tx) / 2 )); gy=$(( (sy + ty) / 2 ))
echo "X handle from $sx,$sy to $tx,$ty; grabbed at $gx,$gy"

# Drag it out along itself: the ship moves along X and its position boxes change
steps=()
for i in 1 2 3 4; do steps+=($((gx + (tx - sx) * i / 2)) $((gy + (ty - sy) * i / 2))); done
drag "$gx" "$gy" "${steps[@]}"
xdotool mousemove --window "$wid" 780 460
# The move went along X: the first box changed, the height box kept its value
await moved '[ "$(changed sailing moved 84 20 636 408 3%)" -gt 20 ]' || fail "dragging the handle did not change the x position"
# (the height box: the ship drifts and rocks, so its x and orientation boxes change all the time)
settled moved 84 20 730 408 || fail "the height box did not come to rest for shot moved"
[ "$(changed sailing moved 84 20 730 408 3%)" -lt 5 ] || fail "the y position changed too"

# F12 again: the editor goes and the game shows again, its panel in the corner
xdotool key F12
await closed '[ "$(changed editor closed 172 42 8 8 3%)" -gt 1500 ] && [ "$(changed viewer closed 310 460 626 60 3%)" -gt 60000 ]' ||
	fail "F12 did not close the editor"
view_settled closed
[ "$(level closed 300 440 630 70)" -gt "$(level moved 300 440 630 70)" ] || fail "the editor's window still covers the scene"

close_game
echo "editor test passed"
