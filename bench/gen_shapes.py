#!/usr/bin/env python3
"""Generates the trees of one shape each, where a walk's cost lies other
than in a mixed tree:

  small ROOT DIRS   DIRS directories of about 21 entries (17 to 22 files and
                    the subdirectories), depth up to 15: a directory's fixed
                    cost weighs more than its entries'
  chain ROOT DEPTH  DEPTH directories, each in the one before, a file in each:
                    a path of listings as deep as it gets
  flat ROOT FILES   one directory of FILES files: one listing as wide as it
                    gets

Names are plain ASCII that fit 8.3, so every build can read each tree. Prints
the entries made.

Usage: gen_shapes.py small|chain|flat ROOT COUNT [--seed S]
"""
import argparse
import os
import random

MAX_DEPTH = 15


def small(root, dirs, rng):
    os.makedirs(root)
    # Each new directory goes below one chosen at random among those with
    # room left, so depths spread out as in a real tree of small directories.
    made = [(root, 0)]
    open_dirs = [0]
    children = [0]
    entries = 0
    for i in range(dirs - 1):
        k = rng.randrange(len(open_dirs))
        parent_at = open_dirs[k]
        parent, depth = made[parent_at]
        path = os.path.join(parent, "D%05d" % i)
        os.mkdir(path)
        entries += 1
        made.append((path, depth + 1))
        children.append(0)
        children[parent_at] += 1
        if children[parent_at] >= 3:
            open_dirs[k] = open_dirs[-1]
            open_dirs.pop()
        if depth + 1 < MAX_DEPTH:
            open_dirs.append(len(made) - 1)
        if not open_dirs:
            open_dirs.append(0)
    for path, _ in made:
        for j in range(rng.randint(20, 22) - min(3, len(os.listdir(path)))):
            with open(os.path.join(path, "F%02d.TXT" % j), "wb") as f:
                if rng.random() < 0.5:
                    f.write(b"x" * rng.randint(1, 2000))
            entries += 1
    return entries


def chain(root, depth):
    os.makedirs(root)
    # Opened one below the other: the path outgrows what a path may hold.
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(depth):
            os.mkdir("D", dir_fd=fd)
            with open(os.open("F.TXT", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "wb") as f:
                f.write(b"f")
            sub = os.open("D", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = sub
    finally:
        os.close(fd)
    return 2 * depth


def flat(root, files, rng):
    os.makedirs(root)
    for i in range(files):
        with open(os.path.join(root, "F%07d.DAT" % i), "wb") as f:
            if rng.random() < 0.3:
                f.write(b"x" * rng.randint(1, 2000))
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("shape", choices=["small", "chain", "flat"])
    ap.add_argument("root")
    ap.add_argument("count", type=int)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if a.count < 1:
        ap.error("COUNT must be 1 or more")
    rng = random.Random(a.seed)
    made = {"small": lambda: small(a.root, a.count, rng), "chain": lambda: chain(a.root, a.count),
            "flat": lambda: flat(a.root, a.count, rng)}[a.shape]()
    print(made)


if __name__ == "__main__":
    main()
