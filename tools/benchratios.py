#!/usr/bin/env python3
"""Prints each peer comparison of a Google Benchmark JSON file as a ratio: our median CPU time
(Task/base) over the peer's (Task/<peer>) for the same arguments; below 1 means ours is faster."""
import json
import sys


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = {}
    for run in runs:
        # With repetitions the medians decide; a single run stands for itself
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        if run.get("run_type") != "aggregate" and any(r.get("run_type") == "aggregate" for r in runs):
            continue
        parts = run["run_name"].split("/")
        if len(parts) < 2:
            continue
        key = (parts[0], "/".join(parts[2:]))
        medians.setdefault(key, {})[parts[1]] = run["cpu_time"]
    rows = []
    for (task, args), impls in medians.items():
        base = impls.get("base")
        if base is None:
            continue
        for peer, time in impls.items():
            if peer != "base" and time > 0:
                rows.append((task, args, peer, base / time))
    if not rows:
        return
    def order(row):
        task, args, peer, _ = row
        numbers = [int(a) if a.isdigit() else a for a in args.split("/")] if args else []
        return (task, [(0, n, "") if isinstance(n, int) else (1, 0, n) for n in numbers], peer)
    rows.sort(key=order)
    width = max(len(t + ("/" + a if a else "")) for t, a, _, _ in rows)
    print()
    print("Ours / peer, median CPU time (below 1: ours is faster)")
    for task, args, peer, ratio in rows:
        name = task + ("/" + args if args else "")
        print(f"  {name:<{width}}  {peer:<20} {ratio:6.2f}")


if __name__ == "__main__":
    main(sys.argv[1])
