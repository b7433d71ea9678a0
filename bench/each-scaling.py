#!/usr/bin/env python3
"""Times `quovpdf --each` over the EMF corpus with -j 1, 2, 4 and 8 and reports the speed-up.

Usage: python3 bench/each-scaling.py [--quovpdf PATH] [--runs N] [--jobs 1,2,4,8]

For each job count it keeps the fastest of N runs and prints the wall time, the CPU time of
the process (user + system), the share of the workers' time spent on a CPU, and how often
the process blocked (voluntary context switches: locks, I/O) or was preempted (involuntary:
other load on the machine). On a loaded machine the preemption count shows why the wall
time cannot reach the ideal; a converter that serialised would show a high voluntary count
instead. Skips when ../shared is missing.
"""
import argparse
import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent / "shared" / "corpus" / "emf"


def corpus_files():
    return sorted(str(p) for p in CORPUS.rglob("*") if p.is_file())


def timed_run(quovpdf, files, jobs):
    """One --each run; returns wall seconds, CPU seconds and the switch counts."""
    with tempfile.TemporaryDirectory() as out:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run([quovpdf, "--each", "--output-dir", out, "-j", str(jobs), *files],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, after.ru_nvcsw - before.ru_nvcsw, after.ru_nivcsw - before.ru_nivcsw


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quovpdf", default=str(ROOT / "build" / "Source" / "cli" / "quovpdf"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", default="1,2,4,8")
    args = parser.parse_args()
    if not CORPUS.is_dir():
        print(f"skipped: {CORPUS} is missing")
        return 0
    if not os.access(args.quovpdf, os.X_OK):
        print(f"{args.quovpdf} is not built", file=sys.stderr)
        return 1
    files = corpus_files()
    jobs_list = [int(j) for j in args.jobs.split(",")]
    print(f"{len(files)} files, best of {args.runs} runs, load average "
          + " ".join(f"{x:.1f}" for x in os.getloadavg()) + f" on {os.cpu_count()} cores")
    print(f"{'jobs':>4} {'wall s':>7} {'cpu s':>6} {'on-cpu':>7} {'blocked':>8} {'preempted':>9} {'speed-up':>8}")
    serial = None
    for jobs in jobs_list:
        wall, cpu, voluntary, involuntary = min(
            (timed_run(args.quovpdf, files, jobs) for _ in range(args.runs)), key=lambda r: r[0])
        serial = serial or wall
        on_cpu = cpu / (wall * jobs)
        print(f"{jobs:>4} {wall:7.2f} {cpu:6.2f} {on_cpu:6.0%} {voluntary:8d} {involuntary:9d} "
              f"{serial / wall:7.2f}x")
    print("load average after: " + " ".join(f"{x:.1f}" for x in os.getloadavg()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
