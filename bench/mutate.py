#!/usr/bin/env python3
"""Changes a generated tree: 1 % of the files changed, 0.5 % deleted, 0.5 %
added, a few directories gone and a few new.

Usage: mutate.py ROOT [--seed S] [--dos83]
"""
import argparse
import os
import random
import shutil


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--dos83", action="store_true")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    files, dirs = [], []
    for d, subdirs, names in os.walk(a.root):
        dirs.extend(os.path.join(d, s) for s in subdirs)
        files.extend(os.path.join(d, n) for n in names if not os.path.islink(os.path.join(d, n)))
    rng.shuffle(files)
    n = len(files)
    changed = files[: n // 100]
    deleted = files[n // 100: n // 100 + n // 200]
    for f in changed:
        with open(f, "ab") as out:
            out.write(b"changed")
    for f in deleted:
        os.unlink(f)
    for i in range(n // 200):
        d = rng.choice(dirs) if dirs else a.root
        name = "NEW%05d.TXT" % i if a.dos83 else "new file %d.txt" % i
        path = os.path.join(d, name)
        if os.path.isdir(d) and not os.path.exists(path):
            with open(path, "w") as out:
                out.write("new")
    for d in rng.sample(dirs, min(5, len(dirs))):
        if os.path.isdir(d):
            shutil.rmtree(d)
    for i in range(5):
        d = os.path.join(a.root, "NEWDIR%d" % i if a.dos83 else "new dir %d" % i)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "A.TXT"), "w") as out:
            out.write("a")
    print("changed %d deleted %d added %d" % (len(changed), len(deleted), n // 200))


if __name__ == "__main__":
    main()
