#!/usr/bin/env bash
# Whole-program test of a particle file changed on disk after the game read it, on a copy of data/:
# Space fires (the game reads cannon.pt for the flash), another program then changes the flash's count
# in cannon.pt from 6 to 42, and "edit cannon.pt" in the console opens the system as the game read it:
# the opening says the file changed since it was read. The flash recoloured, Save asks before writing
# over the other program's file ("File changed on disk"), and Cancel leaves that file as it is.
# Screenshots: particleread-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
LOG="$OUT/particleread-game.log"; SHOTS=particleread-

private_data
grep -q '^[[:space:]]*count = 6$' data/cannon.pt || fail "the flash's count in cannon.pt is no longer 6"
start_game

# The question "File changed on disk"'s Cancel, and the editor's Save
CANCEL="527 302"
SAVE="115 503"

await start '[ "$(channel start 20 266 b)" -ge 90 ]' || fail "nothing drawn"
# Under way, the sail down: Space fires, and the HUD's ammunition line (10..246, 62..84) changes
set_sail
settled started 230 22 14 62 || fail "the window did not come to rest for shot started"
key space
await fired '[ "$(changed started fired 230 22 14 62 10%)" -ge 20 ]' || fail "Space did not fire (the ammunition line did not change)"

# Another program writes its own flash count into the file, in place
sed 's/^\([[:space:]]*\)count = 6$/\1count = 42/' data/cannon.pt > theirs.pt
cat theirs.pt > data/cannon.pt
grep -q '^[[:space:]]*count = 42$' data/cannon.pt || fail "the shell did not change the flash's count"

# The editor shows the system the game read, and says the file changed since
open_editor 1 opened
printed '^Warning: data/cannon\.pt changed on disk since it was read; the editor shows it as it was read, and Save asks before writing over the change$' ||
	fail "the opening did not say the file changed since the game read it"
redden_flash edited

# Save asks first, and writes nothing before the answer
click $SAVE
printed '^Warning: data/cannon\.pt: the file was changed since it was opened; overwrite it\?$' || fail "Save did not ask about the file changed after the game read it"
await question 'asked question' || fail "no question window shown about the changed file"
cmp -s data/cannon.pt theirs.pt || fail "Save wrote over the file changed after the game read it before the answer"
grep -q '^Saved ' "$LOG" && fail "Save wrote over the file changed after the game read it"

# Cancel leaves the other program's file as it is, and keeps the edit
click $CANCEL
printed '^Warning: data/cannon\.pt not saved; the file on disk is left as it is and the edits stay unsaved$' || fail "Cancel did not say what it did"
await cancelled '! asked cancelled' || fail "Cancel did not take the question away"
cmp -s data/cannon.pt theirs.pt || fail "Cancel changed the file on disk"
flash_red cancelled || fail "the edit went with Cancel: the flash is no longer red"
grep "Error" "$LOG" && fail "errors on the way"
stop_game
echo "particle file changed after the game read it test passed"
