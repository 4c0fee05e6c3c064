#!/usr/bin/env bash
# Whole-program test of names from data/ that hold control characters, on a copy of data/: a skin
# and a font of gui.xml whose names (and files) hold an escape and a line feed are named in the log
# with those written out, and a particle file whose name holds an escape, opened from the asset
# browser, is named so in the particle editor's caption (wider than the same name without the escape)
# and in the log. No raw escape reaches the log. Screenshots: controlnames-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
. "$(dirname "$(readlink -f "$0")")/browser.sh"
LOG="$OUT/controlnames-game.log"; SHOTS=controlnames-

private_data
ESC=$'\e'
cp data/cannon.pt "data/sp${ESC}[2Jray.pt" || fail "cannot copy cannon.pt"
sed -i 's|^</gui>$|<font name="f\&#27;[2J" source="/nonexistent/f\&#27;\&#10;.ttf"/>\n<skin name="s\&#27;[2J\&#10;"><image file="no\&#27;\&#10;.png"/></skin>\n</gui>|' data/gui.xml
grep -q 'name="f&#27;\[2J"' data/gui.xml || fail "could not add the font to the copy of gui.xml"
start_game

await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
printed "^Error: Font file '/nonexistent/f\\\\u\{1b\}\\\\u\{a\}\.ttf' could not be opened at size 16$" ||
	fail "the font's file was not named with its escape written out: $(grep -a "Font" "$LOG")"
printed "^Error: Font 'f\\\\u\{1b\}\[2J' has no valid faces$" || fail "the font was not named with its escape written out"
printed "^Failed to load image 'no\\\\u\{1b\}\\\\u\{a\}\.png' for skin 's\\\\u\{1b\}\[2J\\\\u\{a\}'$" ||
	fail "the skin's image line did not write out the control characters: $(grep -a "skin" "$LOG")"

# The browser with only the new file under its filter, opened with a double click
open_browser
click 606 108
xdotool type --delay 150 "ray.pt"
await filtered 'no_folders filtered' || fail "the filter kept the folders"
click $(item 0)
click $(item 0)
printed '^Open file: sp\\u\{1b\}\[2Jray\.pt$' || fail "the double click did not open the file: $(grep -a "Open file" "$LOG")"
await opened "captioned opened 40 58" || fail "no particle editor window (awaited its caption)"
# The caption's letters run further than "Particle Editor - spray.pt" would: the escape is written out
# (as "\u{1b}", six letters more), not dropped. Its brass letters from the window's left (40..450, 58..74)
wide=$(pixels opened 410 16 40 58 'r>0.7 && g>0.5 && b<0.5')
# Closed, and the same name without the escape opened, for the caption to compare with: a caption
# that dropped the escape would be as wide
click 917 65
await closed '! captioned closed 40 58' || fail "the particle editor window did not close"
cp data/cannon.pt "data/sp[2Jray.pt"
click 606 108
for _ in 1 2 3 4 5 6; do key BackSpace; done
xdotool type --delay 150 "sp[2J"
await plainfilter 'no_folders plainfilter' || fail "the filter kept the folders"
click $(item 0)
click $(item 0)
printed '^Open file: sp\[2Jray\.pt$' || fail "the double click did not open sp[2Jray.pt: $(grep -a "Open file" "$LOG")"
await plain "captioned plain 40 58" || fail "no particle editor window for sp[2Jray.pt"
narrow=$(pixels plain 410 16 40 58 'r>0.7 && g>0.5 && b<0.5')
[ "$wide" -gt $((narrow + 20)) ] || fail "the caption did not write out the escape: $wide brass pixels against $narrow without it"

[ "$(grep -c "$ESC" "$LOG")" -eq 0 ] || fail "a raw escape reached the log: $(grep -a "$ESC" "$LOG" | od -c | head -5)"
stop_game
echo "control names test passed"
