#!/usr/bin/env bash
# Whole-program test of the editor's tool buttons over other windows: the asset browser is opened
# from the tool panel, then the console's "edit" opens the cannon's effect in a particle editor
# window that covers it. The browser's button brings the browser up in front, open; pressed again
# with the browser in front, it hides it and the particle editor shows there; a third press shows
# it in front again. Screenshots: toolfront-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/browser.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/toolfront-game.log"; SHOTS=toolfront-

private_data
start_game
await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
open_browser
# The browser's caption, "Assets", at (244, 70) lies under the particle editor's caption bar when
# that window is in front; its folder icons alone tell nothing there, as the graph's links are brass
# too
browser_front() { captioned "$1" 240 68 && has_folders "$1"; }
# Below its icon, the browser's button under the pointer is lit (brass) while the browser is open,
# blue otherwise
lit() { [ "$(channel "$1" "${BROWSER_BUTTON% *}" 41 r)" -gt 120 ]; }
seen() { echo "$(brass "$1" 220 16 240 68) brass pixels of the browser's caption, $(folders "$1") of its folders, the button's colour $(rgb "$1" "${BROWSER_BUTTON% *}" 41)"; }

# The particle editor's window (16, 52, 916 x 472) opens over the browser
open_editor 1 covered
await covered '! captioned covered 240 68 && captioned covered 40 58' || fail "the particle editor did not cover the browser: $(seen covered)"

# The browser's button: the covered browser comes to the front, still open
click $BROWSER_BUTTON
await front 'browser_front front && lit front' || fail "the browser's button did not bring the covered browser to the front: $(seen front)"
# Pressed with the browser in front, it hides the browser; the particle editor is seen there again
click $BROWSER_BUTTON
await hidden '! captioned hidden 240 68 && captioned hidden 40 58 && ! lit hidden' || fail "the browser in front was not hidden: $(seen hidden)"
# And shows it again in front of the particle editor
click $BROWSER_BUTTON
await again 'browser_front again && lit again' || fail "the browser's button did not show the browser in front: $(seen again)"

grep "Error" "$LOG" && fail "errors were reported"
diff -r "$REPOSITORY/data" data >/dev/null || fail "the data folder changed"
stop_game
echo "tool window front test passed"
