#!/usr/bin/env python3
"""Generates a realistic directory tree of about N entries.

About 20 entries per directory with a heavy tail (half the directories hold
1 to 5 entries, a few thousands; with --big-dir N one directory near the top
holds N files),
depth up to 12, names of mixed length (some 100 to 255 bytes), 15 to 20 %
with blanks or UTF-8, hidden files, symbolic links, sparse files of every
size up to many GiB, varied times. With --dos83 every name fits 8.3 in upper
case, for the DOS build.

Usage: gen_tree.py ROOT ENTRIES [--seed S] [--dos83] [--big-dir N]
"""
import argparse
import os
import random

WORDS = ["data", "report", "src", "lib", "notes", "image", "backup", "config", "test", "main", "util", "draft",
         "archive", "photo", "music", "invoice", "letter", "build", "cache", "log"]
UTF8 = ["документ", "файл данных", "日本語", "報告書", "résumé", "café crème", "Ærø", "naïve", "żółw", "数据"]
EXTS = ["txt", "c", "h", "doc", "jpg", "png", "mp3", "log", "dat", "cfg", "bin", ""]


def name_for(rng, dos83, taken):
    for _ in range(100):
        if dos83:
            base = rng.choice(WORDS).upper()[: rng.randint(2, 8)]
            if rng.random() < 0.6:
                base = (base + str(rng.randint(0, 9999)))[:8]
            ext = rng.choice(EXTS).upper()
            name = base + ("." + ext[:3] if ext else "")
        else:
            r = rng.random()
            if r < 0.09:
                name = rng.choice(UTF8) + " " + str(rng.randint(0, 99999))
            elif r < 0.17:
                name = "%s %s %d" % (rng.choice(WORDS), rng.choice(WORDS), rng.randint(0, 9999))
            elif r < 0.20:
                name = "." + rng.choice(WORDS) + str(rng.randint(0, 999))
            elif r < 0.23:
                length = rng.randint(100, 250)
                name = ("%s_" % rng.choice(WORDS) * 40)[:length - 6] + "%05d" % rng.randint(0, 99999)
            else:
                name = "%s_%d" % (rng.choice(WORDS), rng.randint(0, 999999))
            ext = rng.choice(EXTS)
            if ext and not name.startswith("."):
                name += "." + ext
            while len(name.encode()) > 255:
                name = name[:-1]
        if name.upper() not in taken:
            taken.add(name.upper())
            return name
    raise RuntimeError("no free name")


def entries_for(rng):
    r = rng.random()
    if r < 0.50:
        return rng.randint(1, 5)
    if r < 0.97:
        return rng.randint(6, 40)
    if r < 0.995:
        return rng.randint(100, 600)
    return rng.randint(1000, 4000)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("entries", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--dos83", action="store_true")
    ap.add_argument("--big-dir", type=int, default=0)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    os.makedirs(a.root, exist_ok=True)
    queue = [(a.root, 0)]
    made = 0
    big = a.big_dir
    lo, hi = 631152000, 1893456000  # 1990 to 2030
    all_dirs = [(a.root, 0)]
    while made < a.entries:
        if not queue:  # the walk ran dry at the depth limit: fill a shallower directory
            queue.append(rng.choice([x for x in all_dirs if x[1] < (6 if a.dos83 else 12)]))
        d, depth = queue.pop(rng.randrange(len(queue))) if len(queue) > 1 else queue.pop()
        # The big directory is the first below the root, so that its size does not hang on the walk's luck.
        flat = big > 0 and d != a.root
        n = min(big if flat else entries_for(rng), a.entries - made)
        if flat:
            big = 0
            all_dirs = [x for x in all_dirs if x[0] != d]  # a refill must not make it bigger
        taken = set(n.upper() for n in os.listdir(d))
        subdirs = 0
        for i in range(n):
            name = name_for(rng, a.dos83, taken)
            path = os.path.join(d, name)
            made += 1
            r = rng.random()
            # Directories enough to keep the walk going, none below depth 12.
            p_dir = 0.05 if len(queue) > 100 else 0.3
            last_chance = not queue and subdirs == 0 and i == n - 1
            # DOS paths hold 79 characters: the 8.3 tree stays within them.
            fits = not a.dos83 or len(os.path.relpath(path, a.root)) + 16 <= 76
            if depth < 12 and fits and (r < p_dir or last_chance) and not flat:
                os.mkdir(path)
                queue.append((path, depth + 1))
                all_dirs.append((path, depth + 1 if not a.dos83 or len(os.path.relpath(path, a.root)) + 29 <= 76 else 12))
                subdirs += 1
                continue
            if rng.random() < 0.01 and not a.dos83:
                os.symlink(rng.choice(["../x", "/etc/hostname", name]), path)
                continue
            with open(path, "wb") as f:
                k = rng.random()
                if k < 0.5:
                    pass
                elif k < 0.75:
                    f.write(b"x" * rng.randint(1, 4096))
                elif k < 0.995:
                    f.truncate(rng.randint(4096, 50 * 1024 * 1024))  # sparse
                else:
                    f.truncate(rng.randint(2, 64) * 1024 ** 3)  # many GiB, sparse
            t = rng.randint(lo, hi)
            os.utime(path, (t, t))
    print(made)


if __name__ == "__main__":
    main()
