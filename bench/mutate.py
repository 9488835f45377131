#!/usr/bin/env python3
"""Changes 2 % of the entries of a generated tree: 1 % of the entries are
files that grow, 0.5 % go and 0.5 % are new. Of those that go, a few are
small directories with what they hold; of the new ones, a few are new
directories with a file each. Only small directories go, so that one pick
cannot take a large part of the tree with it.

Prints one line: entries before, changed, deleted, added.

Usage: mutate.py ROOT [--seed S] [--dos83]
"""
import argparse
import os
import random
import shutil

SMALL_DIR = 10  # a directory that goes holds at most this many entries, itself included


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--dos83", action="store_true")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    files, dirs, size = [], [], {}
    for d, subdirs, names in os.walk(a.root, topdown=False):
        size[d] = 1 + sum(size[os.path.join(d, s)] if os.path.join(d, s) in size else 1 for s in subdirs) + len(names)
        dirs.extend(os.path.join(d, s) for s in subdirs if os.path.join(d, s) in size)
        files.extend(os.path.join(d, n) for n in names if not os.path.islink(os.path.join(d, n)))
    entries = size[a.root] - 1
    want_changed, want_deleted, want_added = entries // 100, entries // 200, entries // 200

    deleted = 0
    gone = []
    small = [d for d in dirs if size[d] <= SMALL_DIR]
    rng.shuffle(small)
    for d in small[:5]:
        if deleted + size[d] > want_deleted:
            break
        shutil.rmtree(d)
        gone.append(d + os.sep)
        deleted += size[d]
    # Files and directories that went with a removed directory are not picked again.
    inside = lambda p: any(p.startswith(g) for g in gone)
    files = [f for f in files if not inside(f)]
    dirs = [d for d in dirs if not inside(d) and d + os.sep not in gone]
    rng.shuffle(files)
    changed = files[:want_changed]
    for f in changed:
        with open(f, "ab") as out:
            out.write(b"changed")
    for f in files[want_changed: want_changed + want_deleted - deleted]:
        os.unlink(f)
        deleted += 1

    added = 0
    for i in range(5):
        d = os.path.join(a.root, "NEWDIR%d" % i if a.dos83 else "new dir %d" % i)
        os.mkdir(d)
        with open(os.path.join(d, "A.TXT"), "w") as out:
            out.write("a")
        added += 2
    i = 0
    while added < want_added:
        d = rng.choice(dirs) if dirs else a.root
        path = os.path.join(d, "NEW%05d.TXT" % i if a.dos83 else "new file %d.txt" % i)
        i += 1
        if not os.path.exists(path):
            with open(path, "w") as out:
                out.write("new")
            added += 1
    print("entries %d changed %d deleted %d added %d" % (entries, len(changed), deleted, added))


if __name__ == "__main__":
    main()
