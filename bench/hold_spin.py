#!/usr/bin/env python3
"""Times two travo executables, one after the other, on the compare of one
unchanged tree, sequential and with four read-ahead threads: the read-ahead's
lock taken with a short spin before sleeping (the first) and without (the
second, built from the source with hold() reduced to a plain lock).

Usage: bench/hold_spin.py TREE MASTER SPIN_EXE PLAIN_EXE [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


REPORT = os.path.join(tempfile.mkdtemp(prefix="travo-spin-"), "report.txt")


def timed(exe, tree, master, threads):
    env = dict(os.environ, TRAVO_THREADS=str(threads))
    start = time.perf_counter()
    r = subprocess.run([exe, "compare", tree, "-m", master, "-r", REPORT], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        sys.exit("%s ended with status %d, not 0: the tree is not the master file's" % (exe, r.returncode))
    return time.perf_counter() - start


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    tree, master, spin, plain = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) == 6 else 7
    print("| threads | hold() | median s | min s | max s |")
    print("|---|---|---|---|---|")
    for threads in (1, 4):
        times = {spin: [], plain: []}
        for exe in times:
            timed(exe, tree, master, threads)  # a warm cache for both
        # Alternated, so a drift of the machine falls on both alike.
        for _ in range(runs):
            for exe in times:
                times[exe].append(timed(exe, tree, master, threads))
        for exe, label in ((spin, "spin, then sleep"), (plain, "plain lock")):
            v = times[exe]
            print("| %d | %s | %.3f | %.3f | %.3f |" % (threads, label, statistics.median(v), min(v), max(v)))


if __name__ == "__main__":
    main()
