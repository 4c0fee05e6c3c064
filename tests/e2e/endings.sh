#!/usr/bin/env bash
# Whole-program test of a game played to its end and started again: a click on the title's lettering
# sets sail, as one on the sea does; the player opens the hold and drags every stack out over the sea;
# what may go overboard goes (food, shot, cannons), the doubloons and the crew come back. With no food
# aboard the crew starves at the next day: the "Starved" screen shows and the HUD goes, and quick
# clicks at that moment leave it standing. A left click on the banner's words a second later starts
# again on the title screen.
# Screenshots are kept as endings-*.png in the output folder.
set -u
GAME="$1"; OUT="${2:-/tmp}"

. "$(dirname "$(readlink -f "$0")")/display.sh"
. "$(dirname "$(readlink -f "$0")")/hold.sh"
private_data
# The hold's last slot is empty at the start, in the shot "full"
LOG="$OUT/endings-game.log"; SHOTS=endings-; EMPTY=full

# The game is stopped for a moment below: in a process group of its own, whose parent (this shell)
# stays, it is never one the kernel finds orphaned with a stopped member and hangs up
set -m
start_game
set +m
place_window
rest

# Stacks in the hold: slots whose picture is not the empty one
stacks() {
	local n=0 i x y
	for i in $(seq 0 15); do
		read -r x y <<< "$(holdSlot "$i")"
		[ "$(filled "$1" "$x" "$y")" -gt 100 ] && n=$((n + 1))
	done
	echo "$n"
}

# The title, with its brass lettering, and the steel-blue "Set sail" button (414..534, 420..450)
title_shown() { titled "$1" && [ "$(brass "$1" 500 60 224 100)" -gt 300 ]; }
await title 'title_shown title' || fail "no title screen"
# A left click in the middle of the brass lettering "Sail" (in 224..724, 100..160) sets sail
read -r x y n <<< "$(centroid title 500 60 224 100 "r>0.8 && g>0.6 && b<0.55")"
x=${x%.*} y=${y%.*}
[ "$n" -gt 300 ] || fail "no lettering on the title ($n brass pixels)"
click "$x" "$y"
await started '! title_shown started' || fail "a click on the title's lettering at ($x, $y) did not start the game"

# Food for a slow run first, three stacks more in the hold's eleventh to thirteenth slots: the food
# aboard must outlast the carrying of every other stack, on a machine drawing a frame a second (the
# console takes each line in the frames after its Return). And no navy: its line reaches the start in
# about a minute of the game, and its frigates and hunters would sink the ship of a slow run before
# the crew starves
key grave
for _ in 1 2 3; do xdotool type --delay 30 "give food"; xdotool key Return; drawn 2; done
for kind in navy hunter; do xdotool type --delay 30 "ships.$kind.spawn.limit = 0"; xdotool key Return; drawn 2; done
printed "^Set ships\.hunter\.spawn\.limit +to 0$" || fail "the navy's ships were not kept away"
key grave

# The hold at the left: I toggles it on every press (the test server repeats no keys). Pressed at once,
# while the console still slides away: a key after the one that closed it is the game's
key i
await full '[ "$(brass full $HOLDCAPTION)" -gt 40 ]' || fail "I did not open the hold"
settled full 196 220 10 196 || fail "the window did not come to rest for shot full"
before=$(stacks full)
[ "$before" -ge 5 ] || fail "the hold starts with $before stacks"

# Every stack dragged out and dropped over the ship, the food (the four stacks after the doubloons, in
# the second to fifth slots, and the three given) last: the end hides the hold, so what stays is counted while there is food
# aboard. (A stack carried over the sea steers nothing: the ship stays where she is, and no privateer
# is met on the way while the stacks are carried)
# An ending: its banner in brass (224..724, 196..256) and the hold gone with the HUD. The banner alone
# is not enough: sand or a passing sail in that part of the sea can be as brassy
ended() { [ "$(brass "$1" 500 60 224 196)" -gt 200 ] && [ "$(brass "$1" $HOLDCAPTION)" -lt 40 ]; }
throw() {
	local i x y
	for i in "$@"; do
		# Once the crew has starved a click starts again: no more stacks are carried then
		shot carrying
		ended carrying && break
		# Only a stack still there: a press on an empty slot once the end has hidden the hold would be a
		# click on the sea, which starts again
		read -r x y <<< "$(holdSlot "$i")"
		[ "$(filled carrying "$x" "$y")" -gt 100 ] || continue
		drag $((x + 20)) $((y + 20)) 474 266
	done
	rest
}
throw 0 5 6 7 8 9 13 14
# The doubloons (first slot) and the crew (sixth) are no cargo to throw away; the shot and the cannons
# (seventh to tenth) went. (The crew eats from the food meanwhile, so its slots are not counted)
kept() {
	local i x y
	for i in 0 5; do read -r x y <<< "$(holdSlot "$i")"; [ "$(filled "$1" "$x" "$y")" -gt 100 ] || return 1; done
	for i in 6 7 8 9; do read -r x y <<< "$(holdSlot "$i")"; [ "$(filled "$1" "$x" "$y")" -lt 40 ] || return 1; done
}
await thrown 'kept thrown' || fail "after throwing, the doubloons and the crew are not all that stays of slots 1 and 6 to 10 (shot thrown)"
throw 1 2 3 4 10 11
# The crew eats the smallest stacks first, and on a slow machine the carrying takes days: what is left
# of the food may be eaten before the last throw. A stack given now lasts longer than the day waited
# for below (it tops up what is left and fills the first empty slot)
console "give food"
# The last food goes overboard just after a day has begun (the HUD's "Day" line, 20..140, 149..169,
# changes, once the console has slid away from it), so that the end comes a day later, some three
# seconds of the game, with the clicks below already going
settled day 120 20 20 149 || fail "the HUD's day line did not come to rest after the console closed"
await newday '[ "$(changed day newday 120 20 20 149 10%)" -ge 15 ] || ended newday' || fail "no new day began"
throw 1 2 3 4 10 11 12

# Without food the next day starves the crew: the banner "Starved" in brass (224..724, 196..256).
# Quick clicks on the sea meanwhile, as a player firing makes them, until the game says the voyage ended,
# and one more in its first second: a click at the moment of the end, or in that second, leaves the
# banner standing. (The printed line, not a screenshot, tells the moment: reading a screenshot can take
# longer than that second on a busy machine.) The game is stopped as soon as the line is seen and goes
# on once the click has been sent, so that the click lands in the first step after the stop. The game's
# time runs no faster than the clock, and at most six steps behind it: the click is within the first
# second when the line was seen within 0.8 s of the last look that did not find it (the looks start no
# process). Else no click can be sure of that second, and none is sent.
exec {logfd}<"$LOG"
endline="" partial=""
end_seen() {
	local line
	while IFS= read -r -u "$logfd" line; do
		line=$partial$line partial=""
		[[ $line == "The voyage ends"* ]] && { endline=$line; return 0; }
	done
	partial+=$line
	return 1
}
xdotool mousemove --window "$wid" 480 480
deadline=$((SECONDS + DEADLINE))
clicks=0
looked=${EPOCHREALTIME/./}
until end_seen; do
	[ "$SECONDS" -lt "$deadline" ] || fail "the crew did not starve without food"
	kill -0 "$game" 2>/dev/null || fail "the game ended before the crew starved"
	xdotool click 1
	clicks=$((clicks + 1))
	pause 0.1
	looked=${EPOCHREALTIME/./}
done
kill -STOP "$game"
seen=$((${EPOCHREALTIME/./} - looked))
[ "$seen" -lt 800000 ] && xdotool click 1
kill -CONT "$game"
[ "$seen" -lt 800000 ] || echo "(the end was seen $((seen / 1000)) ms after the last look without it: no click in its first second)"
[ "$endline" = "The voyage ends: starved" ] || fail "the voyage ended otherwise than starved: $endline"
drawn 30
shot standing
ended standing || fail "a click in the first second of the end took its banner away ($clicks clicks before it)"
grep -q "Error" "$LOG" && fail "errors while playing"

# A left click a second later (each drawn frame is at least one step of a sixtieth) on the banner's own
# words, "Click to try again." (541..679, 272..290), starts again as one on the sea does: the title
# screen returns
drawn 60
click 610 281
rest
# (the banner's lower half is looked for inside the title's opaque instructions panel, 226..256)
await again 'title_shown again && [ "$(brass again 500 30 224 226)" -lt 50 ]' || fail "a click did not start again on the title screen"
echo "endings test passed"
