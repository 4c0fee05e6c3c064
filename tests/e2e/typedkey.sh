#!/usr/bin/env bash
# Input on a private X server: keys typed and pointer moves made with xdotool reach the input object.
set -u
UNIT="$1"
cd "$(dirname "$0")/../.."

displayfile=$(mktemp)
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -f "$displayfile"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
[ -s "$displayfile" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$displayfile")"
export SDL_VIDEODRIVER=x11 SAIL_X11_E2E=1

out=$("$UNIT" --gtest_filter='InputX11.*' 2>&1); code=$?
echo "$out"
[ "$code" -eq 0 ] || exit 1
# A skip would pass silently: both cases must have run
echo "$out" | grep -q '\[  PASSED  \] 2 tests' || { echo "FAIL: the cases did not run"; exit 1; }
