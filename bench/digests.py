#!/usr/bin/env python3
"""Content digests side by side on one warm tree: travo create --checksum and
travo compare --check content at 1 and 4 threads, against mtree -c -K
sha256digest, mtree -f with that listing, four sha256sum processes over find's
list, and the machine's limit: OpenSSL's SHA-256 speed on one core times the
threads, and the page cache's copy rate (cat of every file to /dev/null).
Also the walk without digests, travo create at 4 threads with and without
--checksum and, with --baseline, an older travo's create: the properties a
create records must not cost the walk more than 10 %.

Two trees: many small files (100 B to 100 KB, mixed) and a few large ones.
Each command runs once to warm the cache, then --runs times; the best time
counts. Every run must end with the status its case calls for.

Usage: bench/digests.py [--small-files N] [--large-files N] [--large-mb M]
                        [--runs R] [--work DIR] [--travo EXE] [--baseline EXE]
                        [--output FILE|-]
Needs: python3, travo built (default: build/travo), mtree (mtree-netbsd),
sha256sum, openssl.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time


def make_small_tree(root, files, rng):
    total = 0
    per_dir = 100
    for i in range(files):
        d = os.path.join(root, "d%03d" % (i // per_dir // 20), "e%03d" % (i // per_dir))
        os.makedirs(d, exist_ok=True)
        # Sizes spread evenly on a log scale from 100 B to 100 KB.
        size = int(100 * (1000 ** rng.random()))
        with open(os.path.join(d, "f%06d.dat" % i), "wb") as f:
            f.write(rng.randbytes(size))
        total += size
    return total


def make_large_tree(root, files, mb, rng):
    os.makedirs(root, exist_ok=True)
    block = rng.randbytes(1 << 20)
    for i in range(files):
        with open(os.path.join(root, "big%02d.bin" % i), "wb") as f:
            for j in range(mb):
                # Each MiB its own, so no file repeats another's bytes.
                f.write(block[j % 4096:] + block[: j % 4096])
    return files * mb << 20


def timed(cmd, want, env=None, shell=False):
    start = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, shell=shell)
    elapsed = time.perf_counter() - start
    if p.returncode not in want:
        sys.exit("%s ended with %d, not %s: %s" % (cmd, p.returncode, want, p.stderr.decode(errors="replace")))
    return elapsed


def best(runs, cmd, want, env=None, shell=False):
    timed(cmd, want, env, shell)  # warm
    return min(timed(cmd, want, env, shell) for _ in range(runs))


def sha256_per_core():
    out = subprocess.run(["openssl", "speed", "-seconds", "2", "-bytes", "1048576", "-evp", "sha256"],
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.lower().startswith("sha256"):
            # "sha256  123456.78k": thousands of bytes a second.
            return float(line.split()[-1].rstrip("k")) * 1000
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--small-files", type=int, default=20000)
    ap.add_argument("--large-files", type=int, default=3)
    ap.add_argument("--large-mb", type=int, default=1024)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work")
    ap.add_argument("--travo", default=os.path.join(os.path.dirname(__file__), "..", "build", "travo"))
    ap.add_argument("--baseline")
    ap.add_argument("--output", default="-")
    a = ap.parse_args()
    travo = os.path.abspath(a.travo)
    work = a.work or tempfile.mkdtemp(prefix="travo-digests-")
    rng = random.Random(20261224)
    trees = {}
    small = os.path.join(work, "small")
    large = os.path.join(work, "large")
    if not os.path.isdir(small):
        make_small_tree(small, a.small_files, rng)
    if not os.path.isdir(large):
        make_large_tree(large, a.large_files, a.large_mb, rng)
    for name, root in (("small", small), ("large", large)):
        size = 0
        count = 0
        for d, _, fs in os.walk(root):
            for f in fs:
                size += os.lstat(os.path.join(d, f)).st_size
                count += 1
        trees[name] = (root, count, size)

    per_core = sha256_per_core()
    rows = []
    env = dict(os.environ)
    for name, (root, count, size) in trees.items():
        mst = os.path.join(work, name + ".mst")
        listing = os.path.join(work, name + ".mtree")
        r = {}
        for threads in (1, 4):
            flag = "--threads=%d" % threads
            r["travo create --checksum, %d thread%s" % (threads, "s" if threads > 1 else "")] = best(
                a.runs, [travo, "create", "-q", flag, "--checksum", root, "-o", mst], {0})
            r["travo compare --check content, %d thread%s" % (threads, "s" if threads > 1 else "")] = best(
                a.runs, [travo, "compare", "-q", flag, "--check=content", root, "-m", mst], {0})
        r["mtree -c -K sha256digest"] = best(
            a.runs, "mtree -c -K sha256digest -p '%s' > '%s'" % (root, listing), {0}, shell=True)
        r["mtree -f (that listing)"] = best(a.runs, ["mtree", "-f", listing, "-p", root], {0})
        r["find | xargs -P4 sha256sum"] = best(
            a.runs, "find '%s' -type f -print0 | xargs -0 -P4 sha256sum > /dev/null" % root, {0}, shell=True)
        r["cat every file (page cache copy)"] = best(
            a.runs, "find '%s' -type f -print0 | xargs -0 cat > /dev/null" % root, {0}, shell=True)
        walk = {}
        walk["travo create, 4 threads, no digests"] = best(
            a.runs, [travo, "create", "-q", "--threads=4", root, "-o", mst], {0})
        walk["travo compare, 4 threads, default checks"] = best(
            a.runs, [travo, "compare", "-q", "--threads=4", root, "-m", mst], {0})
        if a.baseline:
            old = os.path.abspath(a.baseline)
            walk["baseline travo create, 4 threads"] = best(
                a.runs, [old, "create", "-q", "--threads=4", root, "-o", mst + ".old"], {0})
            walk["baseline travo compare, 4 threads"] = best(
                a.runs, [old, "compare", "-q", "--threads=4", root, "-m", mst + ".old"], {0})
        rows.append((name, count, size, r, walk))

    out = []
    out.append("# Digests: travo beside mtree and sha256sum, %s\n" % time.strftime("%Y-%m-%d %H:%M"))
    out.append("Machine: %d cores; OpenSSL SHA-256 on one core: %s MB/s\n" %
               (os.cpu_count(), "%.0f" % (per_core / 1e6) if per_core else "unknown"))
    for name, count, size, r, walk in rows:
        mb = size / 1e6
        out.append("\n## %s tree: %d files, %.0f MB\n" % (name, count, mb))
        out.append("| command | seconds | MB/s | vs mtree -c | vs 4 sha256sum |")
        out.append("|---|---:|---:|---:|---:|")
        m = r["mtree -c -K sha256digest"]
        s4 = r["find | xargs -P4 sha256sum"]
        for k, v in r.items():
            out.append("| %s | %.3f | %.0f | %.1fx | %.2fx |" % (k, v, mb / v, m / v, s4 / v))
        if per_core:
            for threads in (1, 4):
                limit = max(size / (per_core * threads), r["cat every file (page cache copy)"] / threads)
                out.append("| limit, %d thread%s (SHA-256 per core x threads, or the copy) | %.3f | %.0f | | |" %
                           (threads, "s" if threads > 1 else "", limit, mb / limit))
        for k, v in walk.items():
            out.append("| %s | %.3f | | | |" % (k, v))
    text = "\n".join(out) + "\n"
    if a.output == "-":
        sys.stdout.write(text)
    else:
        with open(a.output, "w") as f:
            f.write(text)
    if not a.work:
        shutil.rmtree(work)


main()
