#!/usr/bin/env bash
# Whole-program test of a question of the editor's kept in front, on a copy of data/: the cannon's
# flash count is edited and cannon.pt changed on disk, so that "Save changed files" asks "File
# changed on disk". With the question waiting, "edit hit.pt" in the console opens a second particle
# editor window, which goes under the question: the question still shows, and its Cancel is clicked
# where it shows. Closing the program then asks about the unsaved edit, and Discard ends it with 0.
# Screenshots: questionfront-*.png in the output folder.
set -u
GAME="$1"; XCLOSE="$2"; OUT="${3:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/questionfront-game.log"; SHOTS=questionfront-

private_data
# The editor's Save, and the questions' Cancel and Discard
SAVE="115 503"; CANCEL="527 302"; DISCARD="474 302"
# The hit effect's window, cascaded from the cannon's (32..948, 61..533)
HIT='^Open file: hit\.pt$'

start_game
count_seven

# Another program's change to the file: Save asks first
echo "# changed elsewhere" >> data/cannon.pt
click $SAVE
printed '^Warning: data/cannon\.pt: the file was changed since it was opened; overwrite it\?$' || fail "Save did not ask about the file changed on disk"
await asked 'asked asked' || fail "no question window shown"

# A file opened from the console while it waits: its window goes under the question
key grave
xdotool type --delay 60 "edit hit.pt"
key Return
printed "$HIT" || fail "edit did not open hit.pt"
key grave
# Both in one shot, once the console has slid away: the new window's caption letters below the first's
# caption bar (40..260, 74..84), and the question over the new window
hit_shown() { [ "$(brass "$1" 220 10 40 74)" -gt 100 ]; }
await front "hit_shown front && asked front" ||
	fail "the question is not shown over the window opened meanwhile (or no such window)"

# It is answered where it shows
click $CANCEL
printed '^Warning: data/cannon\.pt not saved; the file on disk is left as it is and the edits stay unsaved$' ||
	fail "Cancel did not reach the question"
await cancelled '! asked cancelled' || fail "the question stayed after Cancel"

"$XCLOSE" "$wid"
printed '^Warning: Unsaved changes to data/cannon\.pt: save them before quitting\?$' || fail "closing did not ask about the unsaved edit"
await quit 'asked quit' || fail "no question before quitting shown"
click $DISCARD
ended Discard
grep -q "^# changed elsewhere$" data/cannon.pt || fail "the file changed on disk was overwritten"
echo "question in front test passed"
