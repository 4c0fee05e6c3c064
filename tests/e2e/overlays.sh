#!/usr/bin/env bash
# Whole-program test: keys meant for what lies over the game stay out of the voyage. On the title,
# Return while the asset browser asks "Delete file" neither starts the voyage nor deletes the file, and
# Return while the particle editor asks "File changed on disk" neither starts the voyage nor answers.
# During play, Escape with the chart open closes the chart and the voyage goes on; with the editor
# shown, Escape and R leave the voyage and the hold's panel as they were. With the editor closed,
# Escape closes the chart over the hold, then the hold's panel, then starts again on the title, and
# so does R.
# Screenshots: overlays-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/browser.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/overlays-game.log"; SHOTS=overlays-

# A file of its own for the question to be about, in a copy of data/
private_data
mkdir -p data/scratch
cp data/editor/editors.png data/scratch/kept.png
start_game
place_window 300 470
await title 'titled title' || fail "no title screen"

# The editor's tool panel along the top, and the hold's panel at the left
editor_shown() { [ "$(coloured "$1" 160 30 320 14 "#1d2e40")" -gt 200 ]; }
editor_gone() { [ "$(coloured "$1" 160 30 320 14 "#1d2e40")" -lt 20 ]; }
hold_open() { [ "$(brass "$1" $HOLDCAPTION)" -gt 40 ]; }
hold_closed() { [ "$(brass "$1" $HOLDCAPTION)" -lt 10 ]; }
# The chart's sea-blue panel with a brass rim fills the middle
chart_open() { [ "$(channel "$1" 470 60 b)" -gt 90 ] && [ "$(channel "$1" 470 60 r)" -lt 60 ]; }

# The question (354..594, 200..320) over the title: Delete on the scratch folder's one file
open_browser
click $(item 2)
await scratch 'no_folders scratch && picture scratch' || fail "the scratch folder did not open with its picture"
shot asking
click $(item 0) 3
await menu '[ "$(changed asking menu 40 56 300 200)" -gt 500 ]' || fail "no context menu on the file"
click $((GRID_X + 100)) $((GRID_Y + 33 + 12 + 24 * 3))
await question 'delete_asked question' || fail "no question before deleting (awaited its caption)"
# Return is the question's: it stays open, and the title stays behind it (seen once the browser's
# window is closed)
key Return
shot returned
[ "$(changed question returned 240 120 354 200)" -lt 30 ] || fail "Return changed the question ($(changed question returned 240 120 354 200) pixels)"
click 528 292
await cancelled '[ "$(changed asking cancelled 240 120 354 200)" -lt 30 ]' || fail "Cancel did not take the question away"
[ -f data/scratch/kept.png ] || fail "the file went although the question was cancelled"
# The browser's close button (at its window's top right)
click 781 77
await nobrowser '[ "$(changed cancelled nobrowser 540 300 244 126)" -gt 5000 ]' || fail "the browser's window did not close"
titled nobrowser || fail "Return typed while the question was open started the voyage behind it"

# The particle editor's question (304..644, 180..330) over the title: the flash's count edited, the
# file replaced behind the editor's back, and Save
open_editor 1 particles
click 360 146
printed "^-- Node selected: PointEmitter --$" || fail "the flash's emitter was not selected"
click 840 163
key End
xdotool type --delay 60 1
key Return
{ cat data/cannon.pt; echo; } > cannon.new && cp cannon.new theirs.pt && mv cannon.new data/cannon.pt
click 115 503
printed '^Warning: data/cannon\.pt: the file was replaced since it was opened; overwrite it\?$' || fail "Save did not ask about the replaced file"
ondisk() { [ "$(brass "$1" 140 16 312 185)" -gt 100 ]; }
await ondisk 'ondisk ondisk' || fail "no \"File changed on disk\" question shown"
# Return is the question's: it stays open, unanswered, and the title stays behind the editor
key Return
shot ondiskreturn
ondisk ondiskreturn || fail "Return took the question away"
[ "$(changed ondisk ondiskreturn 340 150 304 180)" -lt 30 ] || fail "Return changed the question ($(changed ondisk ondiskreturn 340 150 304 180) pixels)"
cmp -s data/cannon.pt theirs.pt || fail "Return answered the question: the file was overwritten"
grep -q "^Saved data/cannon\.pt$" "$LOG" && fail "Return answered the question: $(grep "^Saved" "$LOG")"
# Overwrite answers it; the particle editor's window (its close button at the top right) then closes
click 421 302
printed "^Saved data/cannon\.pt$" || fail "Overwrite did not save"
await answered '! ondisk answered' || fail "Overwrite did not take the question away"
click 917 65
await noparticles '! captioned noparticles 40 58' || fail "the particle editor's window did not close"
titled noparticles || fail "Return typed while the particle editor asked started the voyage behind it"
key F12
await closed 'editor_gone closed' || fail "F12 did not close the editor"

tap s
await started '! titled started' || fail "a key did not start the game"

# Escape with the chart open closes the chart, and the voyage goes on (seen with the editor opened
# after it, which also shows that the Escape was taken before)
key m
await chart 'chart_open chart' || fail "M did not open the chart ($(rgb chart 470 60))"
key Escape
await nochart '! chart_open nochart' || fail "Escape did not close the chart"
key F12
await editor 'editor_shown editor' || fail "F12 showed no tool panel"
! titled editor || fail "Escape with the chart open threw the voyage away"
# The game's own keys still reach it under the editor
key i
await hold 'hold_open hold' || fail "I with the editor shown did not open the hold"

# With the editor shown, Escape and R leave the voyage and the panel behind the editor alone (seen
# once F12 has closed it)
key Escape
key r
key F12
await noeditor 'editor_gone noeditor' || fail "F12 did not close the editor"
! titled noeditor || fail "Escape or R with the editor shown threw the voyage away"
hold_open noeditor || fail "Escape with the editor shown closed the hold's panel behind it"

# The editor closed: Escape closes what lies uppermost, the chart over the hold and then the hold,
# and with nothing open starts again on the title; R does so too
key m
await chart2 'chart_open chart2' || fail "M did not open the chart over the hold"
key Escape
await nochart2 '! chart_open nochart2' || fail "Escape did not close the chart over the hold"
hold_open nochart2 || fail "Escape closed the hold's panel with the chart"
key Escape
await panelclosed 'hold_closed panelclosed' || fail "Escape did not close the hold's panel"
! titled panelclosed || fail "Escape with the hold's panel open threw the voyage away"
key Escape
await restarted 'titled restarted' || fail "Escape during play with nothing open did not start again on the title"
tap s
await again '! titled again' || fail "a key did not start the second voyage"
key r
await rtitle 'titled rtitle' || fail "R during play did not start again on the title"

grep -q "Error" "$LOG" && fail "errors: $(grep Error "$LOG")"
stop_game
echo "overlays test passed"
