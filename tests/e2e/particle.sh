# Sourced by the whole-program tests of the particle editor, after display.sh: what they look for in
# its window and the steps they share on the cannon's effect.

# Brass letters on a caption bar: a window's own at (40, 58), or the gradient editor's at (312, 124)
captioned() { [ "$(pixels "$1" 220 16 "$2" "$3" 'r>0.7 && g>0.5 && b<0.5')" -gt 20 ]; }
# A question of the editor's in the middle of the window (304..644, 180..330) shows: its caption's
# brass letters
asked() { [ "$(brass "$1" 140 16 312 185)" -gt 100 ]; }
# Strongly red pixels in a region of a shot
red() { pixels "$1" "$2" "$3" "$4" "$5" 'r>0.6 && g<0.3 && b<0.3'; }
# The flash emitter's colour row in the panel (775..925, 297..305) shows red
flash_red() { [ "$(red "$1" 150 8 775 297)" -gt 600 ]; }
# The console's "edit" opens the cannon's effect: its Nth "Open file" line is awaited, and the
# window's caption as the shot NAME: open_editor N NAME
open_editor() {
	key grave
	xdotool type --delay 60 "edit cannon.pt"
	key Return
	printed '^Open file: cannon\.pt$' "" "$1" || fail "edit did not open cannon.pt"
	key grave
	await "$2" "captioned $2 40 58" || fail "no particle editor window (awaited its caption)"
}
# In the open gradient editor, the key at X on its strip picked and typed a colour (RRGGBB) in the
# colour box, and a key pressed before the Return that applies it: key_colour X COLOUR [KEY]; key_red X
# types it red
key_colour() {
	click "$1" 172
	click 568 231
	xdotool key End; xdotool key --delay 30 --repeat 12 BackSpace
	xdotool type --delay 40 "$2"
	[ $# -lt 3 ] || xdotool key "$3"
	xdotool key Return
}
key_red() { key_colour "$1" ff2010; }
# The flash's emitter chosen in the graph: its selection line is awaited once more than it was seen
SELECTED='^-- Node selected: PointEmitter --$'
select_flash() {
	local n
	n=$(grep -cE -e "$SELECTED" "$LOG")
	click 360 146
	printed "$SELECTED" "" $((n + 1)) || fail "the flash's emitter was not selected"
}
# The flash's emitter chosen, its colour strip opened in the gradient editor and its one key typed
# red, the shot NAME showing the red in the panel: redden_flash NAME
redden_flash() {
	select_flash
	click 850 300
	await gradient 'captioned gradient 312 124' || fail "no gradient editor"
	key_red 309
	await "$1" "flash_red $1" || fail "the flash's colour did not turn red: $(red "$1" 150 8 775 297) red pixels"
}
# With the console open, "edit cannon.pt" typed and the console closed, and the flash's count box
# (775..910, 155..172) made 8 in place of 6, applied with Return and left unsaved; shots "opened",
# "panel" and "edited"
count_eight_from_console() {
	xdotool type --delay 60 "edit cannon.pt"
	key Return
	key grave
	await opened 'captioned opened 40 58' || fail "no particle editor window (awaited its caption)"
	click 360 146
	await panel 'captioned panel 664 86' || fail "no property panel for the flash"
	click 840 163
	key End
	key BackSpace
	xdotool type --delay 60 8
	key Return
	shot edited
}
# Once the game has drawn, the cannon's effect opened and its flash's count box (775..910, 155..172)
# made 7 in place of 6, applied with Return; shots "start", "opened", "panel" and "edited"
count_seven() {
	await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
	open_editor 1 opened
	click 360 146
	printed "$SELECTED" || fail "the flash's emitter was not selected"
	await panel 'captioned panel 664 86' || fail "no property panel for the flash"
	click 840 163
	key End
	key BackSpace
	xdotool type --delay 60 7
	tap Return
	await edited '[ "$(changed panel edited 130 18 775 155)" -gt 20 ]' || fail "the count box did not change"
}
