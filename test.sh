#!/usr/bin/env bash
# Installs what is missing, builds the tests (sanitised, with clang) and the benchmarks, and runs the tests with ctest:
# the unit tests, the benchmark runs and the whole-program tests in one run, the longest first, so that
# the short ones fill the processors while the long ones finish; with clang, also builds the fuzz targets
# beside that run and then runs each for a short while (FUZZ_SECONDS, default 20), still beside it, on
# the processors it leaves; with gcc, also builds the game in gcc's Debug build beside that run, which
# links what the clang builds fold away. Arguments go to every ctest run. Says how long each phase took;
# exits with the first failing phase's status. Ends by checking that the run left data/ as it was.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
started=$SECONDS
# Each phase's line, in the order the phases end (a phase may run beside others)
times=$(mktemp)
# phase NAME COMMAND...: runs the command and notes how long it took; the script's status is its own
status=0
phase() {
	local name=$1 start=$SECONDS code=0
	shift
	echo "=== $name"
	"$@" || code=$?
	printf '%-22s %4d s%s\n' "$name" $((SECONDS - start)) "$([ "$code" -eq 0 ] || echo "  (failed: $code)")" >> "$times"
	[ "$code" -eq 0 ] || status=$code
	return 0
}
summary() {
	echo "=== Times ($jobs processors, load $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
	cat "$times"
	printf '%-22s %4d s\n' "all" $((SECONDS - started))
	rm -f "$times"
}
trap summary EXIT
# The times mean little without the machine they were taken on
echo "=== $jobs processors, load $(cut -d' ' -f1-3 /proc/loadavg)"

# No test may write into the repository's data/ (each runs the game on a copy): a file left there, a
# recovery copy say, changes every later run. Each entry of data/ a line, with its type, mode, size,
# time of last change and, for a file, a checksum of its contents; taken now and again at the end.
data_listing() {
	{ find data -type f -exec sha1sum {} + | sed -E 's/^([0-9a-f]+) [ *](.*)$/\2\t\1/'; find data -printf '%p\t%y %m %s %T@\n'; } |
		awk -F'\t' '{ entry[$1] = entry[$1] " " $2 } END { for (path in entry) print path "\t" entry[path] }' | sort
}
data_before=$(data_listing)
data_unchanged() {
	local after
	after=$(data_listing)
	[ "$after" = "$data_before" ] && return 0
	awk -F'\t' 'NR == FNR { before[$1] = $2; next }
		!($1 in before) { print "  " $1 ": left by the run"; next }
		before[$1] != $2 { print "  " $1 ": changed" }
		{ delete before[$1] }
		END { for (path in before) print "  " path ": removed" }' <(echo "$data_before") <(echo "$after") | sort
	echo "The run changed the repository's data/ (above): a test wrote there. Put it back before the next run, which would read it (git status data; git checkout data; git clean data)."
	return 1
}

phase "dependencies" tools/install-deps.sh
[ "$status" -eq 0 ] || exit "$status"
# clang, which the fuzz targets need anyway, compiles the sanitised build in well under half of gcc's
# time (gcc's UndefinedBehaviorSanitizer is most of its cost), and its checks are as strict
build_tests() {
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAIL_TESTS=ON -DSAIL_BENCH=ON -DSAIL_SANITIZE=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build build/test -j "$jobs"
}
phase "build" build_tests
[ "$status" -eq 0 ] || exit "$status"

# Half as many tests at once as processors (TEST_JOBS, unless set): a whole-program test keeps more
# than one processor busy (the game, its X server and the test's own tools), and on a virtual machine
# the kernel's work for each process start and new page costs more the more processors are busy. The
# fuzz runs take the other half. On eight processors, a fresh clone's whole run took 428 s six tests at
# a time, 413 s five, 398 s four and 397 s three; its processor time fell from 3,130 s to 2,000 s.
test_jobs=${TEST_JOBS:-$((jobs / 2 > 0 ? jobs / 2 : 1))}
# ctest_in FOLDER JOBS ARGS...
ctest_in() { local dir=$1 n=$2; shift 2; (cd "$dir" && ctest --output-on-failure -j "$n" "$@"); }

# The fuzz targets build beside the tests, at a lower priority, and then run beside them too, as many
# at once as processors the tests leave (one at least): each runs for its seconds whatever else runs,
# and so it is done by the time the tests are rather than after them. Their output goes to files,
# shown once the tests are done (whole for a failure, else the runs' summary).
fuzz=""
if command -v clang++ >/dev/null; then
	mkdir -p build/fuzz
	fuzzlog=build/fuzz/build.log
	fuzzruns=build/fuzz/runs.log
	rm -f "$fuzzruns"
	fuzz_jobs=$((jobs > test_jobs ? jobs - test_jobs : 1))
	build_fuzz() {
		CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAIL_FUZZ=ON \
			-DFUZZ_SECONDS="${FUZZ_SECONDS:-20}" >"$fuzzlog" 2>&1 &&
			nice -n 10 cmake --build build/fuzz -j "$jobs" >>"$fuzzlog" 2>&1
	}
	run_fuzz() { ctest_in build/fuzz "$fuzz_jobs" "$@" >"$fuzzruns" 2>&1; }
	(
		phase "build fuzz targets" build_fuzz
		[ "$status" -eq 0 ] || exit "$status"
		phase "fuzz runs" run_fuzz "$@"
		exit "$status"
	) &
	fuzz=$!
	echo "(the fuzz targets build and run beside the tests: their output in $fuzzlog and $fuzzruns)"
fi
# The game in gcc's Debug build, beside the tests at a lower priority: the builds above are clang's,
# sanitised or optimised, and fold away a constant that is used by reference but never defined, which
# gcc's unoptimised build cannot link. From the compiler cache it takes seconds. Its output goes to a
# file, shown when it fails.
gccbuild=""
if command -v g++ >/dev/null; then
	mkdir -p build/gcc-debug
	gcclog=build/gcc-debug/build.log
	build_gcc() {
		cmake -S . -B build/gcc-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >"$gcclog" 2>&1 &&
			nice -n 10 cmake --build build/gcc-debug -j "$jobs" --target sail >>"$gcclog" 2>&1
	}
	(
		phase "game with gcc, Debug" build_gcc
		exit "$status"
	) &
	gccbuild=$!
	echo "(the game builds with gcc in Debug beside the tests: its output in $gcclog)"
fi
phase "unit, bench, program" ctest_in build/test "$test_jobs" "$@"
if [ -n "$gccbuild" ]; then
	code=0
	wait "$gccbuild" || code=$?
	if [ "$code" -ne 0 ]; then
		echo "=== game with gcc, Debug"
		cat "$gcclog"
		status=$code
	fi
fi
if [ -n "$fuzz" ]; then
	code=0
	wait "$fuzz" || code=$?
	echo "=== fuzz targets"
	if [ ! -s "$fuzzruns" ]; then
		cat "$fuzzlog"
	elif [ "$code" -ne 0 ]; then
		cat "$fuzzruns"
	else
		grep -E "tests passed|Total Test time" "$fuzzruns"
	fi
	[ "$code" -eq 0 ] || status=$code
fi
phase "data/ as it was" data_unchanged
exit "$status"
