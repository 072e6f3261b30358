#!/usr/bin/env python3
"""Prints the medians of bench/run.sh's results, with the spread (coefficient of variation) of the
repetitions and the counters (allocations per frame, memory, CPU share, frames per second)."""
import json
import pathlib
import sys

folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench/results")
load = ""
for path in sorted(folder.glob("*.json")):
    try:
        data = json.loads(path.read_text())
    except ValueError:
        print(f"\n{path.stem}: not readable (still being written, or the program failed)")
        continue
    load = data.get("context", {}).get("load_avg", load)
    runs = {}
    for b in data.get("benchmarks", []):
        runs.setdefault(b["run_name"], {})[b.get("aggregate_name", "")] = b
    print(f"\n{path.stem}")
    for name, agg in runs.items():
        med = agg.get("median")
        if not med:
            continue
        cv = agg.get("cv", {})
        spread = cv.get("real_time", 0) * 100 if cv else 0
        skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "family_index",
                "per_family_instance_index", "label", "error_occurred", "error_message"}
        counters = " ".join(f"{k}={v:.4g}" for k, v in med.items() if k not in skip and isinstance(v, (int, float)))
        unit = med["time_unit"]
        print(f"  {name:48s} {med['real_time']:10.3f} {unit} wall {med['cpu_time']:10.3f} {unit} cpu"
              f"  cv {spread:5.1f}%  {counters}")
print(f"\nload average at the last run: {load}")
