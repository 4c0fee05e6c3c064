#!/usr/bin/env bash
# Random input against the whole program, as a careless player and editor user would give it: keys
# (Escape, Space, Return, Tab, the grave key, F1, F2, F12, letters typed into whatever box has the
# keys), clicks, drags and wheel turns over the whole window, for the seconds given. The program runs
# on a private copy of data/ (the editor may rename and delete files there) and on its own Xvfb; when
# it ends (Escape on the title ends it) it is started again. Fails when the program ends with anything
# but 0, or prints a sanitiser report.
#   tools/randominput.sh [GAME (build/test/src/sail)] [SECONDS (600)] [OUT (build/randominput)] [SEED]
# Run it on the sanitised build that ./test.sh makes.
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
GAME="$(readlink -f "${1:-$top/build/test/src/sail}")"
LENGTH=${2:-600}
OUT="$(mkdir -p "${3:-$top/build/randominput}" && cd "${3:-$top/build/randominput}" && pwd)"
SEED=${4:-$$}
RANDOM=$SEED
[ -x "$GAME" ] || { echo "FAIL: no program at $GAME"; exit 1; }
export XFRAMES="${XFRAMES:-$(dirname "$GAME")/../tests/xframes}"
if [ -z "${GAME_PRELOAD:-}" ] && nm -D "$GAME" 2>/dev/null | grep -q __asan_init; then
	GAME_PRELOAD="$(${CXX:-g++} -print-file-name=libasan.so)"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
. "$top/tests/e2e/display.sh"
private_data
echo "seed $SEED, $LENGTH s, program $GAME, output in $OUT"

runs=0
actions=0
run=""
# A new run of the program, with its own log
begin() {
	runs=$((runs + 1))
	LOG="$OUT/run$runs.log"; SHOTS="run$runs-"
	start_game
	place_window
}
# The run's output must hold no sanitiser report
clean() {
	if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|AddressSanitizer:DEADLYSIGNAL' "$LOG"; then
		fail "run $runs printed a sanitiser report (seed $SEED)"
	fi
}
keys=(Escape space space Return Tab grave F1 F2 F12 BackSpace Delete Up Down Left Right w a s d m i r
	Home End ctrl+a ctrl+c ctrl+v shift+Tab)
words=("give food" "goto " "edit cannon.pt" "ls" "help" "a b c" "1+2" "é" "  " "data/../x" "New name")
x() { echo $((RANDOM % 948)); }
y() { echo $((RANDOM % 533)); }
act() {
	case $((RANDOM % 10)) in
	0|1|2) xdotool key --window "$wid" "${keys[RANDOM % ${#keys[@]}]}" ;;
	3) xdotool type --delay 5 "${words[RANDOM % ${#words[@]}]}" ;;
	4|5) xdotool mousemove --window "$wid" "$(x)" "$(y)" click 1 ;;
	6) xdotool mousemove --window "$wid" "$(x)" "$(y)" click 3 ;;
	7) xdotool mousemove --window "$wid" "$(x)" "$(y)" mousedown 1 mousemove --window "$wid" "$(x)" "$(y)" mouseup 1 ;;
	8) xdotool mousemove --window "$wid" "$(x)" "$(y)" click "$((4 + RANDOM % 2))" ;;
	9) xdotool mousemove --window "$wid" "$(x)" "$(y)" click --repeat 2 1 ;;
	esac >/dev/null 2>&1
	actions=$((actions + 1))
}

stalled=0
begin
end=$((SECONDS + LENGTH))
while [ "$SECONDS" -lt "$end" ]; do
	if ! kill -0 "$game" 2>/dev/null; then
		code=0; wait "$game" || code=$?; game=""
		clean
		[ "$code" -eq 0 ] || fail "run $runs ended with $code after $actions actions (seed $SEED)"
		begin
		continue
	fi
	act
	# a frame between actions, so each is seen by the game; three minutes without one is a hang
	if drawn 1 60 >/dev/null 2>&1; then stalled=0; else stalled=$((stalled + 1)); fi
	if [ "$stalled" -ge 3 ] && kill -0 "$game" 2>/dev/null; then
		shot hung
		fail "run $runs drew no frame for 3 minutes after $actions actions (seed $SEED)"
	fi
done
shot last
clean
stop_game
clean
echo "PASS: $actions actions over $runs runs in $LENGTH s, no sanitiser report (seed $SEED)"
