#!/usr/bin/env bash
# The benchmarks' shuffled run prints its seed and its order before the first case, and the seed given
# back with --seed runs the same order again; another seed, another order. Run on cheap cases.
set -u
BENCH="$1"
run() { "$BENCH" --quick --benchmark_filter='^Random$|^HashMapKeyHash/|^Matrix' --benchmark_min_time=0.000000001 --shuffle=3 "$@"; }
fail() { echo "FAIL: $*"; exit 1; }
# The order as printed: the numbered lines after the line naming the seed
order() { awk '/^Order of/ { on = 1; next } on && /^ *[0-9]+ / { print $2; next } on { exit }' <<< "$1"; }

first=$(run) || fail "the shuffled run failed: $first"
seed=$(sed -n 's/^Order of .* shuffled by seed \([0-9]*\) .*/\1/p' <<< "$first")
[ -n "$seed" ] || fail "no seed printed: $first"
[ "$(order "$first" | wc -l)" -ge 9 ] || fail "no order of at least 9 runs printed: $first"
again=$(run --seed="$seed") || fail "the run with --seed=$seed failed: $again"
[ "$(order "$again")" = "$(order "$first")" ] || fail "seed $seed gave another order: $(order "$first") against $(order "$again")"
# The cases ran in that order: their result lines, in turn
[ "$(grep -oE '^(Random|HashMapKeyHash/[^ ]+|Matrix[^ ]+) ' <<< "$again" | tr -d ' ')" = "$(order "$again")" ] ||
	fail "the cases did not run in the printed order: $again"
other=$(run --seed=$((seed ^ 1))) || fail "the run with another seed failed: $other"
[ "$(order "$other")" != "$(order "$first")" ] || fail "seeds $seed and $((seed ^ 1)) gave the same order"
echo "benchmark order test passed (seed $seed)"
