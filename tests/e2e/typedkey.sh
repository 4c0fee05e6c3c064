#!/usr/bin/env bash
# Input on a private X server: keys typed and pointer moves made with xdotool reach the input object.
set -u
UNIT="$1"

SCREEN=1024x768x24
. "$(dirname "$(readlink -f "$0")")/display.sh"
private_folder
export SDL_VIDEODRIVER=x11 SAIL_X11_E2E=1

out=$("$UNIT" --gtest_filter='InputX11.*' 2>&1); code=$?
echo "$out"
[ "$code" -eq 0 ] || exit 1
# A skip would pass silently: both cases must have run
echo "$out" | grep -q '\[  PASSED  \] 2 tests' || { echo "FAIL: the cases did not run"; exit 1; }
