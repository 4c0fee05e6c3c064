# Sourced after display.sh by the whole-program tests that move goods with the mouse: the hold's
# slots, and a stack carried as a player carries it. EMPTY names the shot whose last hold slot is the empty one.

# The pointer waits over open sea, away from every panel
rest() { xdotool mousemove --window "$wid" 300 470; }
# The corner of one of the hold's 4 x 4 slots, from (676, 48), 44 pixels apart
holdSlot() { echo "$((676 + $1 % 4 * 44)) $((48 + $1 / 4 * 44))"; }
# Pixels of a slot's picture that differ from the picture of an empty slot: shot, slot corner x, y
filled() {
	local empty
	empty=$(holdSlot 15)
	convert "$(shotfile "$1")" -crop "32x32+$(($2 + 4))+$(($3 + 2))" +repage "$(shotfile slot)"
	convert "$(shotfile "$EMPTY")" -crop "32x32+$((${empty% *} + 4))+$((${empty#* } + 2))" +repage "$(shotfile empty)"
	compare -metric AE -fuzz 10% "$(shotfile slot)" "$(shotfile empty)" null: 2>&1 | cut -d' ' -f1
}
# Carries a stack with the left button as a player does, through the middle of the way: x1 y1 x2 y2
carry() { drag "$1" "$2" $((($1 + $3) / 2)) $((($2 + $4) / 2)) "$3" "$4"; }
