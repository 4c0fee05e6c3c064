#!/usr/bin/env bash
# Whole-program test of the screens at the game's own window size, 948 x 533: the title, each editor
# tool and the particle editor, and the chart are opened as a player would and their buttons are
# seen whole (their fill reaches down to their bottom edge), their windows solid over the scene,
# the value-type menu inside the window and every town name on the chart drawn. Screenshots are
# kept as layout-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/layout.log"; SHOTS=layout-

start_game
place_window 940 525
size=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$size" = "948x533" ] || fail "the window is $size, not 948x533"

# A button in its normal state, seen whole: shot, x, y, width, height[, fill, outline]. Its fill
# (the steel of "button" unless given) covers the strips just inside its top and bottom edges, and
# its lighter outline runs along its bottom
whole() {
	local inner=$(($4 - 10)) fill=${6:-#2b4560} line=${7:-#5f84a8}
	[ "$(coloured "$1" "$inner" 2 $(($2 + 5)) $(($3 + 3)) "$fill")" -ge "$inner" ] &&
	[ "$(coloured "$1" "$inner" 2 $(($2 + 5)) $(($3 + $5 - 5)) "$fill")" -ge "$inner" ] &&
	[ "$(coloured "$1" "$inner" 1 $(($2 + 5)) $(($3 + $5 - 1)) "$line")" -ge $((inner / 2)) ]
}
# What a whole-button check saw, for the failure message
seen() {
	local inner=$(($4 - 10)) fill=${6:-#2b4560} line=${7:-#5f84a8}
	echo "fill top $(coloured "$1" "$inner" 2 $(($2 + 5)) $(($3 + 3)) "$fill"), bottom $(coloured "$1" "$inner" 2 $(($2 + 5)) $(($3 + $5 - 5)) "$fill"), edge $(coloured "$1" "$inner" 1 $(($2 + 5)) $(($3 + $5 - 1)) "$line") of $inner"
}
expect_whole() { whole "$@" || fail "the button at $2,$3 (${4}x$5) in $1 is not whole: $(seen "$@")"; }
# A window's field, solid: every pixel of the region is the window's navy or the colour given (shot,
# region[, colour])
solid() { [ "$(coloured "$1" "$2" "$3" "$4" "$5" "${6:-#141e2a}")" -ge $(($2 * $3)) ]; }
expect_solid() { solid "$@" || fail "the window in $1 shows the scene through $4,$5 (${2}x$3): $(coloured "$1" "$2" "$3" "$4" "$5" "${6:-#141e2a}") solid pixels of $(($2 * $3))"; }

# The title screen and its "Set sail" button
await title 'whole title 414 420 120 30' || fail "no whole Set sail button on the title screen: $(seen title 414 420 120 30)"
# The instructions end inside their box (240..708, 234..414): no line of them runs on beside the button
[ "$(bright title 170 36 240 420)" -lt 5 ] || fail "the title's instructions run on below their box ($(bright title 170 36 240 420) bright pixels beside Set sail)"

# F12: the editor's tool panel; each tool's button opens its window and closes it again
key F12
await panel 'grep -q "^------ EDITOR ------" "$LOG" && [ "$(changed title panel 160 30 258 10)" -gt 300 ]' || fail "F12 did not show the editor's panel"
click 369 28
await compositor 'whole compositor 24 480 160 24' || fail "the compositor editor did not open whole: $(seen compositor 24 480 160 24)"
expect_whole compositor 24 260 160 24
# Where the details of no compositor are shown, the graph's view reaches across in its near-black,
# and the title's text is hidden; its status line lies below it
expect_solid compositor 180 240 740 220 '#0b1118'
click 369 28
click 403 28
await browser 'whole browser 736 96 52 24' || fail "the asset browser did not open whole: $(seen browser 736 96 52 24)"
click 403 28
click 335 28
# The scene viewer: its rows and the Transform section of the player's ship
await viewer '[ "$(bright viewer 200 20 670 136)" -gt 40 ]' || fail "the layout viewer did not open with its tree"
click 740 246
await ship '[ "$(bright ship 280 100 630 390)" -gt 300 ]' || fail "no properties for the ship's row"
# The gizmo's unchosen mode and space buttons, in the tool panel's darker steel
for y in 342 368; do expect_whole ship 730 "$y" 90 22 '#1d2e40' '#3d5670'; done
click 335 28

# The console's "edit" opens the cannon's effect in the particle editor
key grave
xdotool type --delay 60 "edit cannon.pt"
key Return
printed "Open file: cannon.pt" || fail "edit did not open cannon.pt"
# The console closes again (its lines fill the top left). Then the save button is whole at the
# foot of its column and the empty property panel solid
consoleShown() { [ "$(bright "$1" 240 40 0 0)" -gt 150 ]; }
key grave
await particles '! consoleShown particles && whole particles 24 490 184 26 && solid particles 250 200 660 250'
consoleShown particles && fail "the console did not close"
expect_whole particles 24 490 184 26
expect_solid particles 250 200 660 250
# The point emitter's properties; its "rate" value-type button opens the menu of forms, which
# turns to the button's left, inside the window
click 360 146
await point 'grep -q -- "-- Node selected: PointEmitter --" "$LOG" && [ "$(bright point 250 200 660 100)" -gt 300 ]' ||
	fail "the point emitter's properties did not show"
# ("rate" is the fifth row; its button ends the row at the panel's right edge)
click 915 211
await menu '[ "$(coloured menu 70 60 833 215 "#2b4560")" -gt 2000 ]' ||
	fail "the value-type menu did not open left of its button: $(coloured menu 70 60 833 215 "#2b4560") steel pixels"
[ "$(coloured menu 20 60 928 215 "#2b4560")" -eq 0 ] || fail "the value-type menu runs to the window's edge"
# A click beside the menu closes it; F12 the editor
click 780 450
key F12

# The chart, once the game is under way: every town's name is drawn in cream over its brass dot
# (the title's instructions panel, dark, gives way to the sea, blue, once the game starts)
key s
await sailing '[ "$(channel sailing 300 330 b)" -ge 90 ]' || fail "S did not start the game"
key m
await chart '[ "$(coloured chart 788 453 80 40 "#fff4d8")" -gt 200 ]' || fail "the chart shows no town names"
grep -q "Error" "$LOG" && fail "errors while opening the screens"
echo "layout test passed"
