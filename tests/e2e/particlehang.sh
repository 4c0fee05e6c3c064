#!/usr/bin/env bash
# Whole-program test of an end signal that the main loop never comes round to, with an unsaved particle
# edit, on a copy of data/: the cannon's flash count is made 7 and applied, then the driver's buffer
# swap made to hang (the hangswap library at HANGSWAP, preloaded into the game, holds it while
# $PRIVATE/hang exists) and SIGTERM sent. The watchdog ends the program after its ten seconds: it
# writes the edit's recovery copy itself first, under the first free name as the loop would
# (data/cannon.pt.recovered is taken by an earlier copy: data/cannon.pt.recovered.2), says where in the
# loop's own line, and the program ends with SIGTERM's status 143.
# Screenshots: particlehang-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/particle.sh"
private_data
cp data/cannon.pt original.pt
echo "an earlier copy" > data/cannon.pt.recovered
[ -f "${HANGSWAP:-}" ] || fail "no hangswap library at '${HANGSWAP:-}' to hold the main loop"
GAME_PRELOAD="${GAME_PRELOAD:+$GAME_PRELOAD }$HANGSWAP"
export HANG_WHEN="$PRIVATE/hang"
# The count of the first emitter (the flash) in a particle file
flash_count() { awk '/^[[:space:]]*count = / { print $3; exit }' "$1"; }

LOG="$OUT/particlehang-game.log"; SHOTS=particlehang-
start_game
count_seven
touch "$HANG_WHEN"
printed "^hangswap: swap held$" || fail "the main loop was not held in the buffer swap"
sent=$SECONDS
kill -s TERM "$game"
ended "SIGTERM with the main loop held" "" 143
[ $((SECONDS - sent)) -ge 9 ] || fail "ended $((SECONDS - sent)) s after the signal, before the watchdog's time"
grep -q "^Error: The program did not end within its time after the signal; it ends now$" "$LOG" ||
	fail "the watchdog did not say that it ended the program"
[ "$(grep -c "^Unsaved changes to data/cannon\.pt saved as " "$LOG")" = 1 ] &&
	grep -q "^Unsaved changes to data/cannon\.pt saved as data/cannon\.pt\.recovered\.2$" "$LOG" ||
	fail "not one line naming the recovery copy data/cannon.pt.recovered.2"
[ "$(flash_count data/cannon.pt.recovered.2)" = 7 ] || fail "the copy's flash count is $(flash_count data/cannon.pt.recovered.2), not 7"
[ "$(head -n 3 data/cannon.pt.recovered.2)" = "$(head -n 3 original.pt)" ] || fail "the copy lacks the leading comments of the file"
cmp -s data/cannon.pt original.pt || fail "the recovery was written over data/cannon.pt"
[ "$(cat data/cannon.pt.recovered)" = "an earlier copy" ] || fail "the earlier copy was written over"
# Nothing else was written in data/
extra=$(diff <(cd "$REPOSITORY/data" && find . | sort) <(cd data && find . | sort) | grep '^[<>]' | tr '\n' ' ')
[ "$extra" = "> ./cannon.pt.recovered > ./cannon.pt.recovered.2 " ] || fail "data/ changed otherwise: $extra"
echo "particle edit kept by the watchdog test passed"
