#!/usr/bin/env python3
"""The benchmark suite: generates trees, times TRAVO beside the floor and its
peers on the same tree with a warm cache, and writes a markdown table to
bench/results/.

Every timed run must end with the status its case calls for (3 for a create,
0 for a compare of an unchanged tree, 2 after the changes); the first that
does not stops the suite. Entry counts are those of the tree each run reads.

Usage: bench/run.py [--entries 100000,1000000] [--runs 3] [--work DIR]
Needs: cmake, gcc, git, hyperfine, mtree (mtree-netbsd), fdfind (fd-find),
GNU time at /usr/bin/time (time) and tmux.
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The thread count of the parallel runs, beside the sequential ones (TRAVO_THREADS=1).
THREADS = 4
TOP = os.path.dirname(HERE)

# Program, Debian package.
TOOLS = [("cmake", "cmake"), ("gcc", "gcc"), ("git", "git"), ("hyperfine", "hyperfine"), ("mtree", "mtree-netbsd"),
         ("fdfind", "fd-find"), ("tmux", "tmux"), ("setsid", "util-linux")]


def check_tools():
    """Stops before any tree is made when a tool is missing, naming the packages that bring them."""
    missing = [pkg for exe, pkg in TOOLS if not shutil.which(exe)]
    try:
        r = subprocess.run(["/usr/bin/time", "--version"], capture_output=True, text=True)
        gnu = "GNU" in r.stdout + r.stderr
    except OSError:
        gnu = False
    if not gnu:
        missing.append("time")
    if missing:
        sys.exit("bench: missing tools; install them with: sudo apt-get install %s" % " ".join(missing))


def parallel(cases, names):
    """The same runs of the builds with THREADS workers reading ahead: name -> name (N threads)."""
    for name in names:
        cmd, status, tree, base = cases[name]
        cases["%s (%d threads)" % (name, THREADS)] = (cmd.replace("TRAVO_THREADS=1 ", "TRAVO_THREADS=%d " % THREADS),
                                                       status, tree, base)


def sh(cmd, **kw):
    return subprocess.run(cmd, shell=True, check=True, **kw)


def run_expecting(cmd, status, env, what):
    r = subprocess.run(cmd, shell=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != status:
        sys.exit("bench: %s ended with status %d, expected %d: %s\n%s" % (what, r.returncode, status, cmd, r.stderr))


def build(out):
    sh("cmake -S %s -B %s -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null && cmake --build %s -j4 >/dev/null"
       % (TOP, out, out))
    sh("gcc -O2 -o %s/floor %s/floor.c" % (out, HERE))


def checked(cmd, status, flag):
    """cmd in a shell that fails, leaving the status it saw in flag, unless cmd ends with status."""
    return "%s; s=$?; [ $s -eq %d ] || { echo $s > %s; exit 1; }" % (cmd, status, flag)


def hyperfine(commands, runs, env, scratch):
    """Median wall, mean CPU and fastest wall seconds of each (name, command, expected status)."""
    out = os.path.join(scratch, "hyperfine.json")
    args = ["hyperfine", "-w", "1", "-r", str(runs), "--export-json", out]
    flags = {}
    for i, (name, cmd, status) in enumerate(commands):
        flags[name] = (os.path.join(scratch, "status-%d" % i), status, cmd)
        args += ["-n", name, checked(cmd, status, flags[name][0])]
    r = subprocess.run(args, env=env, stdout=subprocess.DEVNULL)
    for name, (flag, status, cmd) in flags.items():
        if os.path.exists(flag):
            sys.exit("bench: %s ended with status %s, expected %d: %s" % (name, open(flag).read().strip(), status, cmd))
    if r.returncode != 0:
        sys.exit("bench: hyperfine failed (status %d)" % r.returncode)
    data = json.load(open(out))
    os.unlink(out)
    result = {}
    for r in data["results"]:
        times = sorted(r["times"])
        result[r["command"]] = (times[len(times) // 2], r["user"] + r["system"], times[0], r["user"], r["system"])
    return result


def peak_rss_kib(cmd, status, env, scratch, what):
    """Peak resident set of cmd by GNU time, in KiB."""
    out = os.path.join(scratch, "rss")
    run_expecting("/usr/bin/time -o %s -f %%M %s" % (out, cmd), status, env, what)
    return int(open(out).read().strip().splitlines()[-1])


def count_tree(root):
    """Entries below root (the root not counted; links not followed), the bytes of their names and the largest
    listing."""
    entries = names = widest = 0
    for _, dirs, files in os.walk(root):
        entries += len(dirs) + len(files)
        names += sum(len(n.encode("utf-8", "surrogateescape")) for n in dirs + files)
        widest = max(widest, len(dirs) + len(files))
    return entries, names, widest


def terminal_time(cmd, status, env, runs, scratch):
    """Median wall time of cmd in an 80 x 25 tmux pane."""
    times = []
    sock = "travo-bench-%d" % os.getpid()
    script, stamp = os.path.join(scratch, "pane.sh"), os.path.join(scratch, "pane.t")
    for _ in range(runs + 1):
        with open(script, "w") as f:
            f.write("#!/bin/sh\ns=$(date +%%s.%%N)\n%s >/dev/null 2>&1\nr=$?\ne=$(date +%%s.%%N)\n"
                    "echo \"$s $e $r\" > %s\ntmux -L %s wait-for -S done\n" % (cmd, stamp, sock))
        os.chmod(script, 0o755)
        subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", script],
                       check=True, env=env)
        subprocess.run(["tmux", "-L", sock, "wait-for", "done"], check=True)
        s, e, r = open(stamp).read().split()
        subprocess.run(["tmux", "-L", sock, "kill-server"], stderr=subprocess.DEVNULL)
        if int(r) != status:
            sys.exit("bench: the compare in a tmux pane ended with status %s, expected %d" % (r, status))
        times.append(float(e) - float(s))
        os.unlink(stamp)
    times = sorted(times[1:])
    return times[len(times) // 2]


def floor_agrees(floor, root, entries):
    """The floor reads as many entries as were counted: both count the tree that is timed."""
    r = subprocess.run([floor, root], capture_output=True, text=True, check=True)
    seen = int(r.stderr.split()[0])
    if seen != entries:
        sys.exit("bench: the floor read %d entries in %s, the count says %d" % (seen, root, entries))


def fs_type(path):
    r = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", path], capture_output=True, text=True)
    if r.returncode == 0 and r.stdout.strip():
        return r.stdout.split()[0]
    return subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True).stdout.strip()


def mutate(root, dos83, entries):
    out = subprocess.run([sys.executable, os.path.join(HERE, "mutate.py"), root] + (["--dos83"] if dos83 else []),
                         check=True, capture_output=True, text=True).stdout.split()
    changed, deleted, added = int(out[3]), int(out[5]), int(out[7])
    share = (changed + deleted + added) / entries
    if not 0.019 <= share <= 0.021:
        sys.exit("bench: the mutation touched %.1f %% of %s, not 2 %%" % (100 * share, root))
    return changed, deleted, added


def bench_size(n, args, bin_dir, work, scratch, ram):
    """Times every case on trees of about n entries: name -> row."""
    env = dict(os.environ)
    full, dos, wide = os.path.join(work, "full"), os.path.join(work, "dos83"), os.path.join(work, "wide")
    d = os.path.join(work, "d")
    for p in (full, dos, wide, d):
        shutil.rmtree(p, ignore_errors=True)
    os.makedirs(d)
    print("generating %d entries ..." % n, file=sys.stderr)
    gen = "%s %s/gen_tree.py" % (sys.executable, HERE)
    sh("%s %s %d --seed 1 >/dev/null" % (gen, full, n))
    sh("%s %s %d --seed 1 --dos83 >/dev/null" % (gen, dos, n))
    sh("%s %s %d --seed 1 --big-dir 50000 >/dev/null" % (gen, wide, n))
    count = {"full": count_tree(full), "dos": count_tree(dos), "wide": count_tree(wide)}
    env["TRAVO_DRIVES"] = "C=%s;E=%s;W=%s;D=%s;R=%s|RAMKO" % (full, dos, wide, d, ram)
    env.pop("TRAVO_SCREEN", None)
    os2, dosx, floor = bin_dir + "/travo-os2", bin_dir + "/travo-dos", bin_dir + "/floor"
    # The builds' timed runs name their thread count: 1 is the sequential host, THREADS the read-ahead.
    seq = "env TRAVO_THREADS=1 setsid -w"
    for tree, root in (("full", full), ("dos", dos), ("wide", wide)):
        floor_agrees(floor, root, count[tree][0])
    mtree_file = os.path.join(work, "mtree.list")
    run_expecting("%s %s /MX 'C:\\' 'D:\\OS2.MST' </dev/null" % (seq, os2), 3, env, "the OS/2 create")
    run_expecting("%s %s /MX 'E:\\' 'D:\\DOS.MST' </dev/null" % (seq, dosx), 3, env, "the DOS create")
    run_expecting("%s %s /MX 'W:\\' 'D:\\WIDE.MST' </dev/null" % (seq, os2), 3, env, "the OS/2 create of the wide tree")
    run_expecting("mtree -c -k size,time,mode -p %s > %s" % (full, mtree_file), 0, env, "mtree create")
    for a, b in (("OS2", "REV"), ("DOS", "DREV"), ("WIDE", "WREV")):
        sh("%s %s/reverse_master.py %s/%s.MST %s/%s.MST" % (sys.executable, HERE, d, a, d, b))

    # name: (command, expected status, tree, floor it is divided by)
    cases = {
        "floor": ("%s %s" % (floor, full), 0, "full", "floor"),
        "find -printf": ("find %s -printf '%%p %%s %%T@ %%m\\n' >/dev/null" % full, 0, "full", "floor"),
        "fd": ("fdfind -uu . %s >/dev/null" % full, 0, "full", "floor"),
        "fd, 1 thread": ("fdfind -uu -j 1 . %s >/dev/null" % full, 0, "full", "floor"),
        "mtree create": ("mtree -c -k size,time,mode -p %s >/dev/null" % full, 0, "full", "floor"),
        "mtree verify": ("mtree -f %s -p %s >/dev/null" % (mtree_file, full), 0, "full", "floor"),
        "os2 create /MX": ("%s %s /MX 'C:\\' 'D:\\T.MST' </dev/null" % (seq, os2), 3, "full", "floor"),
        "os2 compare": ("%s %s /SDTAWB 'C:\\' 'D:\\OS2.MST' 'D:\\OS2.OUT' </dev/null" % (seq, os2), 0, "full",
                        "floor"),
        "os2 compare /N": ("%s %s /SDTAWB 'C:\\' 'D:\\OS2.MST' /N </dev/null" % (seq, os2), 0, "full", "floor"),
        "os2 compare reversed master": ("%s %s /SDTAWB 'C:\\' 'D:\\REV.MST' 'D:\\REV.OUT' </dev/null" % (seq, os2), 0,
                                        "full", "floor"),
        "floor (8.3 tree)": ("%s %s" % (floor, dos), 0, "dos", "floor (8.3 tree)"),
        "dos create /MX": ("%s %s /MX 'E:\\' 'D:\\T83.MST' </dev/null" % (seq, dosx), 3, "dos", "floor (8.3 tree)"),
        "dos compare": ("%s %s /SDTAWB 'E:\\' 'D:\\DOS.MST' 'D:\\DOS.OUT' </dev/null" % (seq, dosx), 0, "dos",
                        "floor (8.3 tree)"),
        "dos compare reversed master": ("%s %s /SDTAWB 'E:\\' 'D:\\DREV.MST' 'D:\\DREV.OUT' </dev/null" % (seq, dosx),
                                        0, "dos", "floor (8.3 tree)"),
        "floor (wide tree)": ("%s %s" % (floor, wide), 0, "wide", "floor (wide tree)"),
        "os2 create /MX (wide tree)": ("%s %s /MX 'W:\\' 'D:\\TW.MST' </dev/null" % (seq, os2), 3, "wide",
                                       "floor (wide tree)"),
        "os2 compare (wide tree)": ("%s %s /SDTAWB 'W:\\' 'D:\\WIDE.MST' 'D:\\WIDE.OUT' </dev/null" % (seq, os2), 0,
                                    "wide", "floor (wide tree)"),
        "os2 compare reversed master (wide tree)": (
            "%s %s /SDTAWB 'W:\\' 'D:\\WREV.MST' 'D:\\WREV.OUT' </dev/null" % (seq, os2), 0, "wide",
            "floor (wide tree)"),
    }
    parallel(cases, ["os2 create /MX", "os2 compare", "os2 compare reversed master", "dos create /MX", "dos compare",
                     "dos compare reversed master", "os2 create /MX (wide tree)", "os2 compare (wide tree)",
                     "os2 compare reversed master (wide tree)"])
    print("timing %d entries ..." % n, file=sys.stderr)
    # Small trees take more runs: the machine's noise weighs more on a short run.
    runs = max(args.runs, min(10, args.runs * 1000000 // n))
    load = [os.getloadavg()[0]]
    res = hyperfine([(k, c[0], c[1]) for k, c in cases.items()], runs, env, scratch)
    rss = {}
    for name in ("os2 compare", "dos compare", "os2 compare (wide tree)", "os2 compare (%d threads)" % THREADS,
                 "dos compare (%d threads)" % THREADS, "os2 compare (wide tree) (%d threads)" % THREADS):
        cmd, status, tree, _ = cases[name]
        rss[name] = (peak_rss_kib(cmd, status, env, scratch, name), tree)
    term = terminal_time("TRAVO_THREADS=1 %s /SDTAWB 'C:\\' 'D:\\OS2.MST' 'D:\\OS2.OUT'" % os2, 0, env, args.runs, scratch)

    print("mutating ...", file=sys.stderr)
    changes = {"full": mutate(full, False, count["full"][0]), "dos": mutate(dos, True, count["dos"][0])}
    count["full (mutated)"], count["dos (mutated)"] = count_tree(full), count_tree(dos)
    floor_agrees(floor, full, count["full (mutated)"][0])
    floor_agrees(floor, dos, count["dos (mutated)"][0])
    mutated = {
        "floor (mutated)": ("%s %s" % (floor, full), 0, "full (mutated)", "floor (mutated)"),
        "floor (8.3 tree, mutated)": ("%s %s" % (floor, dos), 0, "dos (mutated)", "floor (8.3 tree, mutated)"),
        "mtree verify (mutated)": ("mtree -f %s -p %s >/dev/null" % (mtree_file, full), 2, "full (mutated)",
                                   "floor (mutated)"),
        "os2 compare (mutated)": ("%s %s /SDTAWB 'C:\\' 'D:\\OS2.MST' 'D:\\OS2.OUT' </dev/null" % (seq, os2), 2,
                                  "full (mutated)", "floor (mutated)"),
        "dos compare (mutated)": ("%s %s /SDTAWB 'E:\\' 'D:\\DOS.MST' 'D:\\DOS.OUT' </dev/null" % (seq, dosx), 2,
                                  "dos (mutated)", "floor (8.3 tree, mutated)"),
    }
    parallel(mutated, ["os2 compare (mutated)", "dos compare (mutated)"])
    res.update(hyperfine([(k, c[0], c[1]) for k, c in mutated.items()], runs, env, scratch))
    load.append(os.getloadavg()[0])
    cases.update(mutated)
    rows = {}
    for name, (cmd, status, tree, base) in cases.items():
        wall, cpu, fastest, user, system = res[name]
        rows[name] = {"wall": wall, "cpu": cpu, "fastest": fastest, "user": user, "system": system, "status": status, "tree": tree, "entries": count[tree][0],
                      "x_floor": wall / res[base][0]}
    for p in (full, dos, wide, d):
        shutil.rmtree(p, ignore_errors=True)
    return {"rows": rows, "rss": rss, "term": term, "count": count, "changes": changes, "runs": runs, "load": load}


def machine(work):
    cpu = ""
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem = ""
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal"):
            mem = "%.0f GiB RAM" % (int(line.split()[1]) / 1024 ** 2)
    usable = len(os.sched_getaffinity(0))
    return ["- CPU: %s, %d cores (%d usable), %s" % (cpu, os.cpu_count(), usable, mem),
            "- kernel: Linux %s (%s)" % (platform.release(), platform.libc_ver()[0] + " " + platform.libc_ver()[1]),
            "- file system of the trees: %s; working copies on %s" % (fs_type(work), fs_type("/dev/shm")
                                                                      if os.path.isdir("/dev/shm") else fs_type(work))]


def commit():
    head = subprocess.run(["git", "-C", TOP, "rev-parse", "HEAD"], capture_output=True, text=True).stdout.strip()
    dirty = subprocess.run(["git", "-C", TOP, "status", "--porcelain", "--untracked-files=no"], capture_output=True,
                           text=True).stdout.strip()
    return head + (" with uncommitted changes" if dirty else "")


GROWTH = [("create", "os2 create /MX"), ("compare", "os2 compare"), ("compare after the changes", "os2 compare (mutated)"),
          ("compare of a reversed master", "os2 compare reversed master"),
          ("create, wide tree", "os2 create /MX (wide tree)"), ("compare, wide tree", "os2 compare (wide tree)"),
          ("compare of a reversed master, wide tree", "os2 compare reversed master (wide tree)"),
          ("DOS build, create", "dos create /MX"), ("DOS build, compare", "dos compare")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--entries", default="100000,1000000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    check_tools()
    sizes = [int(x) for x in args.entries.split(",")]
    if args.work:
        os.makedirs(args.work, exist_ok=True)
    vfs = os.statvfs(args.work or "/var/tmp")
    # Three trees of the largest size, most files empty or sparse.
    if vfs.f_files and vfs.f_favail < 3.2 * max(sizes):
        sys.exit("bench: %d free inodes, the trees need about %d" % (vfs.f_favail, 3.2 * max(sizes)))
    work = args.work or tempfile.mkdtemp(prefix="travo-bench-", dir="/var/tmp")
    bin_dir = os.path.join(TOP, "build-bench")
    build(bin_dir)
    scratch = tempfile.mkdtemp(prefix="travo-bench-scratch-")
    # The fast drive for the working copies: a RAM disk where there is one.
    ram = tempfile.mkdtemp(prefix="travo-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        measure(args, sizes, bin_dir, work, scratch, ram)
    finally:
        for p in (scratch, ram) + (() if args.work else (work,)):
            shutil.rmtree(p, ignore_errors=True)


def measure(args, sizes, bin_dir, work, scratch, ram):
    out = ["# TRAVO benchmark", "", "- commit: " + commit()] + machine(work) + [
        "- date: %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), "",
        "Median wall time of at least %d runs after a warm-up run (hyperfine), warm cache; user and system are CPU "
        "seconds, the mean of the runs, summed over all threads. "
        "Ratios are to the floor (one thread, getdents64 and fstatat of every entry) on the same tree in the same "
        "state. Every run ended with the status its case calls for (status column). fd lists names only "
        "(no stat) and uses every core unless told one thread. Each run of a build names its thread count: "
        "TRAVO_THREADS=1 is the sequential host, (%d threads) the read-ahead with %d workers." % (args.runs, THREADS,
                                                                                                THREADS), ""]
    per = {}
    for n in sizes:
        r = bench_size(n, args, bin_dir, work, scratch, ram)
        per[n] = r
        c = r["count"]
        out += ["## About %d entries" % n, "",
                "Trees: %d entries (%d bytes of names); 8.3 tree %d (%d); wide tree %d with one directory of %d "
                "files. After 2 %% changes (%s changed, %s deleted, %s added): %d and %d in the 8.3 tree."
                % (c["full"][0], c["full"][1], c["dos"][0], c["dos"][1], c["wide"][0], c["wide"][2], *r["changes"]["full"],
                   c["full (mutated)"][0], c["dos (mutated)"][0]), "",
                "Median of %d runs; load average %.1f before the runs and %.1f after them." % (r["runs"], *r["load"]),
                "", "| command | entries | status | wall s | fastest s | user s | system s | × floor | ns per entry |",
                "|---|---|---|---|---|---|---|---|---|"]
        for name, row in r["rows"].items():
            out.append("| %s | %d | %d | %.3f | %.3f | %.3f | %.3f | %.2f | %.0f |" % (
                name, row["entries"], row["status"], row["wall"], row["fastest"], row["user"], row["system"],
                row["x_floor"], 1e9 * row["wall"] / row["entries"]))
        out.append("")
        for name, (kib, tree) in r["rss"].items():
            entries, names = c[tree][:2]
            out.append("- peak RSS of %s: %.1f MiB, %.0f bytes per entry beyond the names"
                       % (name, kib / 1024, (kib * 1024 - names) / entries))
        out.append("- os2 compare in an 80 x 25 tmux pane: %.3f s, %.2f × the same compare without a terminal"
                   % (r["term"], r["term"] / r["rows"]["os2 compare"]["wall"]))
        out.append("")
    growth = {}
    if len(per) >= 2:
        small, large = min(per), max(per)
        out += ["## Growth from %d to %d entries" % (small, large), "",
                "Time per entry of the large tree ÷ that of the small one; beside it the same for the floor of that "
                "tree, what the file system itself adds.", "", "| run | growth | floor's growth |", "|---|---|---|"]
        par = [("%s, %d threads" % (what, THREADS), "%s (%d threads)" % (name, THREADS)) for what, name in GROWTH]
        for what, name in GROWTH + par + [("mtree verify", "mtree verify")]:
            a, b = per[small]["rows"][name], per[large]["rows"][name]
            g = (b["wall"] / b["entries"]) / (a["wall"] / a["entries"])
            fa = per[small]["rows"][[k for k, v in per[small]["rows"].items() if k.startswith("floor")
                                     and v["tree"] == a["tree"]][0]]
            fb = per[large]["rows"][[k for k, v in per[large]["rows"].items() if k.startswith("floor")
                                     and v["tree"] == b["tree"]][0]]
            fg = (fb["wall"] / fb["entries"]) / (fa["wall"] / fa["entries"])
            growth[name] = g
            out.append("| %s | %.2f | %.2f |" % (what, g, fg))
        out.append("")
    large = max(per)
    rows, c = per[large]["rows"], per[large]["count"]
    mem = lambda name: (per[large]["rss"][name][0] * 1024 - c[per[large]["rss"][name][1]][1]) / \
        c[per[large]["rss"][name][1]][0]
    x = lambda name: rows[name]["x_floor"]
    speed = lambda peer, ours: rows[peer]["wall"] / rows[ours]["wall"]
    t = lambda name: "%s (%d threads)" % (name, THREADS)
    nice = lambda name: name.replace("os2", "OS/2").replace("dos", "DOS")
    at_most = lambda bound: (bound, "<=", lambda v: v <= bound)
    at_least = lambda bound: (bound, ">=", lambda v: v >= bound)
    more_than = lambda bound: (bound, ">", lambda v: v > bound)
    targets = []  # (what, (bound, relation, test), measured)
    for name in ("os2 create /MX", "dos create /MX"):
        targets.append(("%s, %d threads, × floor" % (nice(name), THREADS), at_most(0.6), x(t(name))))
    for name in ("os2 compare", "os2 compare (mutated)", "os2 compare reversed master", "dos compare",
                 "dos compare (mutated)", "dos compare reversed master"):
        targets.append(("%s, %d threads, × floor" % (nice(name), THREADS), at_most(0.8), x(t(name))))
    for name in ("os2 create /MX", "dos create /MX"):
        targets.append(("%s, 1 thread, × floor" % nice(name), at_most(1.3), x(name)))
    for name in ("os2 compare", "os2 compare (mutated)", "os2 compare reversed master", "dos compare",
                 "dos compare (mutated)", "dos compare reversed master"):
        targets.append(("%s, 1 thread, × floor" % nice(name), at_most(1.8), x(name)))
    for ours, label in ((t("os2 create /MX"), "%d threads" % THREADS), ("os2 create /MX", "1 thread")):
        targets.append(("mtree create time ÷ OS/2 create time, %s" % label, at_least(2), speed("mtree create", ours)))
    for ours, label in ((t("os2 compare"), "%d threads" % THREADS), ("os2 compare", "1 thread")):
        targets.append(("mtree verify time ÷ OS/2 compare time, %s" % label, at_least(5), speed("mtree verify", ours)))
    for ours, label in ((t("os2 create /MX"), "%d threads" % THREADS), ("os2 create /MX", "1 thread")):
        targets.append(("fd time (all cores) ÷ OS/2 create time, %s" % label, more_than(1), speed("fd", ours)))
    for name in ("os2 compare", "dos compare", t("os2 compare"), t("dos compare")):
        targets.append(("peak memory of %s, bytes per entry beyond the names" % nice(name), at_most(80), mem(name)))
    for what, name in GROWTH[:7]:
        for key, label in ((name, "1 thread"), (t(name), "%d threads" % THREADS)):
            if key in growth:
                targets.append(("growth of the time per entry: %s, %s" % (what, label), at_most(1.2), growth[key]))
    out += ["## Targets at %d entries" % large, "",
            "Ratios to the single-thread floor of the same run; \"by\" is how far the figure lies from its bound, "
            "as a share of the bound.", "", "| target | bound | measured | met | by |", "|---|---|---|---|---|"]
    for what, (bound, rel, test), value in targets:
        out.append("| %s | %s %g | %.2f | %s | %+.0f %% |" % (what, rel, bound, value, "met" if test(value) else "missed",
                                                              100 * (value - bound) / bound))
    out.append("")
    os.makedirs(os.path.join(HERE, "results"), exist_ok=True)
    path = os.path.join(HERE, "results", "results-%s.md" % datetime.datetime.now().strftime("%Y-%m-%d-%H%M"))
    open(path, "w").write("\n".join(out))
    print("\n".join(out))
    print("written to", path, file=sys.stderr)


if __name__ == "__main__":
    main()
