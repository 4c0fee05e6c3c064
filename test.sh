#!/usr/bin/env bash
# Installs what is missing, builds the tests (sanitised) and the benchmarks, and runs the tests with ctest:
# the unit tests, then the whole-program tests; with clang, also builds the fuzz targets and runs each
# for a short while (FUZZ_SECONDS, default 20). Arguments go to every ctest run. Says how long each
# phase took.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
phases=()
started=$SECONDS
# phase NAME COMMAND...: runs the command and notes how long it took; the script's status is its own
status=0
phase() {
	local name=$1 start=$SECONDS code=0
	shift
	echo "=== $name"
	"$@" || code=$?
	phases+=("$(printf '%-22s %4d s%s' "$name" $((SECONDS - start)) "$([ "$code" -eq 0 ] || echo "  (failed: $code)")")")
	[ "$code" -eq 0 ] || status=$code
	return 0
}
summary() {
	echo "=== Times ($jobs processors, load $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
	printf '%s\n' "${phases[@]}"
	printf '%-22s %4d s\n' "all" $((SECONDS - started))
}
trap summary EXIT
# The times mean little without the machine they were taken on
echo "=== $jobs processors, load $(cut -d' ' -f1-3 /proc/loadavg)"

phase "dependencies" tools/install-deps.sh
[ "$status" -eq 0 ] || exit "$status"
build_tests() {
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAIL_TESTS=ON -DSAIL_BENCH=ON -DSAIL_SANITIZE=ON >/dev/null
	cmake --build build/test -j "$jobs"
}
phase "build" build_tests
[ "$status" -eq 0 ] || exit "$status"
fuzz=0
if command -v clang++ >/dev/null; then
	fuzz=1
	build_fuzz() {
		CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAIL_FUZZ=ON \
			-DFUZZ_SECONDS="${FUZZ_SECONDS:-20}" >/dev/null
		cmake --build build/fuzz -j "$jobs"
	}
	phase "build fuzz targets" build_fuzz
	[ "$status" -eq 0 ] || exit "$status"
fi
ctest_in() { local dir=$1; shift; (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@"); }
phase "unit tests" ctest_in build/test -LE program "$@"
phase "whole-program tests" ctest_in build/test -L program "$@"
if [ "$fuzz" = 1 ]; then
	phase "fuzz runs" ctest_in build/fuzz "$@"
fi
exit "$status"
