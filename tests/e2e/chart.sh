#!/usr/bin/env bash
# Whole-program test of the chart as a player uses it: "goto Heron's Rest" in the console lays the ship
# off the town, and M opens the chart centred on the ship with the town's brass dot beside the ship's
# red marker. A drag with the left button moves both by the drag, also one that starts on the town's
# name; a few wheel steps zoom about the point under the mouse, so the ship and the town move away
# from it in the same proportion.
# Screenshots are kept as chart-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
private_data
LOG="$OUT/chart-game.log"; SHOTS=chart-

start_game
place_window 300 470

# The ship's marker: a red hull in a white rim; the chart is 788 x 453 from (80, 40)
RED="r>0.75 && g<0.4 && b<0.35"
boat() { centroid "$1" 788 453 80 40 "$RED"; }
# Brass town dots within 24 pixels of a window point: shot, x, y
BRASS="r>0.62 && r<0.9 && g>0.42 && g<0.66 && b<0.3 && r>g+0.12"
dot() { local x=${2%.*} y=${3%.*}; centroid "$1" 48 48 $((x - 24)) $((y - 24)) "$BRASS"; }
# Once the chart has come to rest, shot NAME, and in it the ship's marker and the town's dot beside
# it, read into the variables named: steady NAME MX MY MN TX TY TN (each one's x, y and pixel count)
CHART="788 453 80 40"
steady() {
	settled "$1" $CHART || fail "the chart did not come to rest for shot $1"
	read -r "$2" "$3" "$4" <<< "$(boat "$1")"
	read -r "$5" "$6" "$7" <<< "$(dot "$1" "${!2}" "${!3}")"
}
# Arithmetic on decimals, and whether two numbers lie within a distance of each other
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }

# The span of the marker's red pixels: "x0 y0 x1 y1" in the window
span() {
	local x0 y0 x1 y1
	read -r x0 y0 x1 y1 <<< "$(pixq span "$(shotfile "$1")" 788 453 80 40 "$RED")"
	echo "$((${x0:-0} + 80)) $((${y0:-0} + 40)) $((${x1:-0} + 80)) $((${y1:-0} + 40))"
}

set_sail

# The marker is her hull, bow on her heading: she starts facing east, so it lies across the chart,
# and her broad stern, where most of its red is, lies west of its middle
tap m
await east '[ "$(boat east | cut -d" " -f3)" -gt 60 ]' || fail "M did not show the ship's marker"
read -r x0 y0 x1 y1 <<< "$(span east)"
read -r ex ey en <<< "$(boat east)"
[ $((x1 - x0)) -gt $((y1 - y0 + 2)) ] || fail "the ship's marker (${x0}..${x1} x ${y0}..${y1}) does not lie east and west, along her heading"
awk -v c="$ex" -v m="$(( (x0 + x1) / 2 ))" 'BEGIN { exit !(c < m) }' || fail "the ship's marker points west (its red centre $ex lies east of its middle, ${x0}..${x1}), while she faces east"
tap m

# Food enough for a slow run, so that the crew does not starve while the test looks
console "give food" "give food" "give food" "give food" "goto Heron's Rest"
printed "lies off Heron's Rest" || fail "goto did not move the ship (no \"lies off Heron's Rest\" printed)"
view_settled arrived

# M opens the chart centred on the ship: the red marker in the middle of the panel (474, 266)
tap m
atCentre() { read -r bx by bn <<< "$(boat "$1")"; [ "$bn" -gt 60 ] && near "$bx" 474 3 && near "$by" 266 3; }
await open 'atCentre open' || fail "M did not show the ship's marker in the middle of the chart (marker at $(boat open))"
steady open bx by bn dx dy dn
# The ship lies 6 units off the quay: the town's dot shows beside the marker, partly under it
[ "$dn" -gt 10 ] || fail "no town dot beside the ship's marker at ($bx, $by) after goto (brass pixels $dn)"
near "$dx" "$bx" 10 && near "$dy" "$by" 10 || fail "the town's dot at ($dx, $dy) is not beside the ship's marker at ($bx, $by)"
echo "chart open: ship at ($bx, $by), Heron's Rest at ($dx, $dy)"

# A drag moves the whole chart: marker and town by the same amount
drag 300 200 330 220 360 240 390 260 420 280
moved() { read -r mx my mn <<< "$(boat "$1")"; [ "$mn" -gt 60 ] && near "$mx" "$(calc "$bx + 120")" 3 && near "$my" "$(calc "$by + 80")" 3; }
await dragged 'moved dragged' || fail "dragging by (120, 80) moved the ship's marker from ($bx, $by) to ($(boat dragged))"
steady dragged mx my mn tx ty tn
[ "$tn" -gt 10 ] || fail "the town's dot did not follow the drag (none near the marker at ($mx, $my))"
near "$(calc "$tx - $dx")" "$(calc "$mx - $bx")" 2 && near "$(calc "$ty - $dy")" "$(calc "$my - $by")" 2 ||
	fail "the drag moved the marker by ($(calc "$mx - $bx"), $(calc "$my - $by")) but the town by ($(calc "$tx - $dx"), $(calc "$ty - $dy"))"
echo "dragged: ship at ($mx, $my), Heron's Rest at ($tx, $ty)"

# A drag that starts on the town's name (drawn 6..26 units above its dot, centred on it) moves the
# chart as one on open sea does: back by (-120, -80)
nx=$(calc "$tx + 30"); ny=$(calc "$ty - 16"); nx=${nx%.*}; ny=${ny%.*}
drag "$nx" "$ny" $((nx - 30)) $((ny - 20)) $((nx - 60)) $((ny - 40)) $((nx - 90)) $((ny - 60)) $((nx - 120)) $((ny - 80))
back() { read -r gx gy gn <<< "$(boat "$1")"; [ "$gn" -gt 60 ] && near "$gx" "$bx" 3 && near "$gy" "$by" 3; }
await named 'back named' || fail "dragging by (-120, -80) from the town's name at ($nx, $ny) moved the ship's marker from ($mx, $my) to ($(boat named))"
steady named mx my mn tx ty tn
[ "$tn" -gt 10 ] || fail "the town's dot did not follow the drag from its name (none near the marker at ($mx, $my))"
near "$(calc "$tx - $dx")" "$(calc "$mx - $bx")" 2 && near "$(calc "$ty - $dy")" "$(calc "$my - $by")" 2 ||
	fail "the drag from the name moved the marker by ($(calc "$mx - $bx"), $(calc "$my - $by")) but the town by ($(calc "$tx - $dx"), $(calc "$ty - $dy"))"
echo "dragged from the town's name: ship at ($mx, $my), Heron's Rest at ($tx, $ty)"

# Wheel steps over a point up and left of the ship zoom in about it: the point stays, so the marker and
# the town move away from it, each by the same factor along both axes
px=$((${mx%.*} - 200)); py=$((${my%.*} - 110))
xdotool mousemove --window "$wid" "$px" "$py"; hold
for _ in 1 2 3 4 5 6; do xdotool click 4; drawn 1; done
zoomed() { read -r zx zy zn <<< "$(boat "$1")"; [ "$zn" -gt 60 ] && [ "$(calc "(($zx - $px) / ($mx - $px) > 1.15)")" = 1.00 ]; }
await zoomed 'zoomed zoomed' || fail "the wheel did not zoom in about the mouse (marker from ($mx, $my) to ($(boat zoomed)))"
settled zoomed $CHART || fail "the chart did not come to rest after the zoom"
read -r zx zy zn <<< "$(boat zoomed)"
kx=$(calc "($zx - $px) / ($mx - $px)")
ky=$(calc "($zy - $py) / ($my - $py)")
# The marker grows with the zoom, and so does its rim: its centre is still its centre
near "$kx" "$ky" 0.04 || fail "the zoom is not about the mouse at ($px, $py): the marker moved from ($mx, $my) to ($zx, $zy), factors $kx and $ky"
read -r ux uy un <<< "$(dot zoomed "$(calc "$px + ($tx - $px) * $kx")" "$(calc "$py + ($ty - $py) * $kx")")"
[ "$un" -gt 10 ] || fail "no town dot where the zoom about ($px, $py) by $kx should put it"
near "$ux" "$(calc "$px + ($tx - $px) * $kx")" 3 && near "$uy" "$(calc "$py + ($ty - $py) * $kx")" 3 ||
	fail "the town's dot went from ($tx, $ty) to ($ux, $uy), not by the marker's factor $kx about ($px, $py)"
echo "zoomed by $kx about ($px, $py): ship at ($zx, $zy), Heron's Rest at ($ux, $uy)"

grep -q "Error" "$LOG" && fail "the game reported errors"
stop_game
echo "chart test passed"
