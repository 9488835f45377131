#!/usr/bin/env python3
"""The benchmark of travo diff: two master files of one generated tree, the
second taken after mutate.py changed 2 % of it, compared without the tree
by `travo diff OLD NEW` beside `mtree -f old.mtree -f new.mtree` on the two mtree listings of
the same trees (keywords size, time, mode: what both record). Each size is
timed with a warm cache, best of --runs, with its peak resident set, and
per entry, so that the growth with the entries shows.

Every diff must find the changes (status 2 for travo; mtree's differences
on its standard output), or the suite stops.

Usage: bench/diff.py [--entries 100000,1000000] [--runs 3] [--bin DIR]
                     [--work DIR] [--output FILE|-]
Needs: python3, a C compiler (gcc or cc, or $CC), travo built (--bin: its
directory, default build/), and mtree (mtree-netbsd) for its row.
"""
import argparse
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)


def fail(message):
    sys.exit("bench: " + message)


def build_measure(work):
    cc = os.environ.get("CC") or shutil.which("gcc") or shutil.which("cc") or fail("no C compiler")
    exe = os.path.join(work, "measure")
    subprocess.run([cc, "-O2", "-o", exe, os.path.join(HERE, "measure.c")], check=True)
    return exe


def measured(measure, work, command, stdout=subprocess.DEVNULL):
    out = os.path.join(work, "measure.out")
    subprocess.run([measure, out] + command, stdout=stdout, stderr=subprocess.DEVNULL, check=True)
    status, wall, user, system, rss = open(out).read().split()
    return int(status), float(wall), float(user) + float(system), int(rss)


def best(measure, work, command, runs, want, counts_output=False):
    """Best wall time of `runs` after a warm-up; the status must be `want`."""
    results = []
    for i in range(runs + 1):
        if counts_output:
            with open(os.path.join(work, "out.txt"), "wb") as f:
                r = measured(measure, work, command, f)
            lines = sum(1 for _ in open(os.path.join(work, "out.txt"), "rb"))
        else:
            r = measured(measure, work, command)
            lines = None
        if want is not None and r[0] != want:
            fail("%s ended with status %d, not %d" % (" ".join(command), r[0], want))
        if counts_output and lines == 0:
            fail("%s found no difference" % " ".join(command))
        if i > 0:
            results.append(r)
    return min(results, key=lambda r: r[1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--entries", default="100000,1000000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--bin", default=os.path.join(TOP, "build"))
    ap.add_argument("--work")
    ap.add_argument("--output")
    a = ap.parse_args()
    travo = os.path.join(a.bin, "travo")
    if not os.access(travo, os.X_OK):
        fail("no travo in %s: build it first, or give --bin" % a.bin)
    mtree = shutil.which("mtree")
    work = tempfile.mkdtemp(prefix="travo-diff-bench-", dir=a.work)
    rows = []
    try:
        measure = build_measure(work)
        for n in [int(x) for x in a.entries.split(",")]:
            root = os.path.join(work, "tree")
            shutil.rmtree(root, ignore_errors=True)
            subprocess.run([sys.executable, os.path.join(HERE, "gen_tree.py"), root, str(n), "--seed", "1"],
                           check=True, stdout=subprocess.DEVNULL)
            files = {k: os.path.join(work, k) for k in ("old.mst", "new.mst", "old.mtree", "new.mtree")}

            def snapshot(master, listing):
                subprocess.run([travo, "create", "-q", root, "-o", master], check=True)
                if mtree:
                    with open(listing, "wb") as f:
                        subprocess.run(["mtree", "-c", "-k", "size,time,mode", "-p", root], stdout=f, check=True)

            snapshot(files["old.mst"], files["old.mtree"])
            changed = subprocess.run([sys.executable, os.path.join(HERE, "mutate.py"), root], check=True,
                                     capture_output=True, text=True).stdout.split()
            snapshot(files["new.mst"], files["new.mtree"])
            entries = int(changed[1])
            shutil.rmtree(root)  # a diff needs no tree
            size = os.path.getsize(files["old.mst"])
            cases = [("travo diff (report to /dev/null)", [travo, "diff", files["old.mst"], files["new.mst"]], 2, True),
                     ("travo diff -q --json /dev/null",
                      [travo, "diff", "-q", files["old.mst"], files["new.mst"], "--json", "/dev/null"], 2, False)]
            if mtree:
                cases.append(("mtree -f old.mtree -f new.mtree", ["mtree", "-f", files["old.mtree"], "-f", files["new.mtree"]], None,
                              True))
            for name, command, want, counts in cases:
                status, wall, cpu, rss = best(measure, work, command, a.runs, want, counts)
                rows.append((entries, size, name, wall, cpu, rss))
            if not mtree:
                rows.append((entries, size, "mtree -f old.mtree -f new.mtree: not installed (mtree-netbsd)", 0, 0, 0))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    lines = ["# travo diff, %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), "",
             "Best of %d warm runs; 2 %% of the entries changed between the snapshots." % a.runs, "",
             "| entries | master file | command | wall s | CPU s | peak RSS MiB | us per entry |",
             "| ---: | ---: | --- | ---: | ---: | ---: | ---: |"]
    for entries, size, name, wall, cpu, rss in rows:
        lines.append("| %d | %.1f MB | %s | %.3f | %.3f | %.1f | %.3f |" %
                     (entries, size / 1e6, name, wall, cpu, rss / 1024.0, wall * 1e6 / entries))
    text = "\n".join(lines) + "\n"
    if a.output == "-" or not a.output:
        sys.stdout.write(text)
    if a.output and a.output != "-":
        with open(a.output, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
