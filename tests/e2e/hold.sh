# Sourced after display.sh by the whole-program tests that move goods with the mouse: the hold's
# slots, and a stack carried as a player carries it. EMPTY names the shot whose last hold slot is the empty one.

# The pointer waits over open sea, away from every panel
rest() { xdotool mousemove --window "$wid" 300 470; }
# The hold's panel lies at the left under the ship's status, the shop's along the right edge; their
# brass captions as regions (width, height, x, y)
HOLDCAPTION="180 24 14 198"; SHOPCAPTION="270 24 660 12"
# The corner of one of the hold's 4 x 4 slots, from (22, 234), 44 pixels apart
holdSlot() { echo "$((22 + $1 % 4 * 44)) $((234 + $1 / 4 * 44))"; }
# The corner of one of the shop's 6 x 6 slots, from (666, 48), 44 pixels apart
shopSlot() { echo "$((666 + $1 % 6 * 44)) $((48 + $1 / 6 * 44))"; }
# Pixels of a slot's picture that differ from the picture of an empty slot: shot, slot corner x, y
filled() {
	local empty
	empty=$(holdSlot 15)
	pixq differ "$OUT/${SHOTS-}$1.png" 32 32 $(($2 + 4)) $(($3 + 2)) "$OUT/${SHOTS-}$EMPTY.png" $((${empty% *} + 4)) $((${empty#* } + 2)) 10%
}
# Carries a stack with the left button as a player does, through the middle of the way: x1 y1 x2 y2
carry() { drag "$1" "$2" $((($1 + $3) / 2)) $((($2 + $4) / 2)) "$3" "$4"; }
