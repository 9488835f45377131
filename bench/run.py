#!/usr/bin/env python3
"""The benchmark suite: generates trees, times TRAVO beside the floor and its
peers on the same tree with a warm cache, pinned to a fixed set of cores, and
writes a markdown table to bench/results/.

The floor is what reading the tree costs the file system: getdents64 and
fstatat of every entry, on one thread (floor.c), on 4 and 8 threads
(floor_mt.c), and with one thread reading every directory while 4 or 8 stat
its entries on its one descriptor (floor_wide.c, the floor of a walk that
reads each directory on one thread, however wide); every figure is given
against the one-thread and the 4-thread floor of the same tree in the same
run. Each build runs with its default thread count (TRAVO_THREADS unset) and
with TRAVO_THREADS=1, 4 and 8.

Beside the mixed trees of each size, the trees of one shape each
(gen_shapes.py): about 210,000 entries in 10,000 small directories up to 15
deep, a chain of 500 directories (travo's own form: its paths outgrow the
faithful builds'), one directory of 200,000 files. After the changes, a dry
run of option R (TRAVO_MAX_REMOVE=0) is timed beside the plain compare: its
memory beyond the compare's is what the removal keeps.

Every run, warm-up included, must end with the status its case calls for
(3 for a create of a faithful build, 0 for a compare of an unchanged tree or
a reversed master file, 2 after the changes); the first that does not stops
the suite. Entries are counted on the tree each command walks, and each
command that says how many it handled (the floors, fd and find by their
output, a create by its master file, a compare by the Items and Missing of
its report) must say as many. Peak memory is the largest resident set of
each run (wait4 in bench/measure.c), also per entry beyond the bytes of the
names.

A run that a signal from outside ends (hangup, interrupt, kill, terminate)
is run once more; a second such end stops the suite. A suite that stops, by a
failure or by a signal to it, still writes what it measured, with why it
stopped, and ends with a failure.

Usage: bench/run.py [--entries 100000,1000000] [--runs 3] [--repetitions N]
                    [--cpus 0-3] [--threads default,1,4,8] [--work DIR]
                    [--bin DIR] [--output FILE|-] [--no-shapes] [--quick]
Needs: python3, a C compiler (gcc or cc, or $CC), and cmake unless --bin
names built executables. Optional, a row says so when it is missing:
fdfind or fd (fd-find), mtree (mtree-netbsd), tmux.
"""
import argparse
import datetime
import os
import platform
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
# The thread counts the builds run with; "default" leaves TRAVO_THREADS unset.
THREADS = ["default", "1", "4", "8"]
# The thread counts of the parallel floor.
FLOOR_THREADS = [4, 8]
# The compare timed with 2 threads as well, for the best of 1, 2, 4 and 8 against the default.
BEST_OF = ["1", "2", "4", "8"]


# The program that runs each command and measures it, once built.
MEASURE = []


class Failure(Exception):
    pass


class Stopped(Exception):
    """The suite itself was sent a signal."""


# Signals that another process sends: a run they end did not fail by itself.
OUTSIDE_SIGNALS = {signal.SIGHUP, signal.SIGINT, signal.SIGKILL, signal.SIGTERM}


class StoppedFromOutside(Exception):
    def __init__(self, number):
        super().__init__("signal %d" % number)
        self.number = number


def fail(message):
    raise Failure("bench: " + message)


# ---------------------------------------------------------------------------------------------------------------
# Tools

def which_fd():
    """fd as Debian names it (fdfind), else as upstream does."""
    for exe in ("fdfind", "fd"):
        path = shutil.which(exe)
        if path:
            r = subprocess.run([path, "--version"], capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.startswith("fd"):
                return path
    return None


def c_compiler():
    for cc in (os.environ.get("CC"), "gcc", "cc"):
        if cc and shutil.which(cc):
            return cc
    fail("no C compiler: install gcc, or name one in CC")


def build(out, bin_dir):
    """The builds (unless bin_dir names them) and the floor programs: the directory of the builds."""
    if bin_dir is None:
        if not shutil.which("cmake"):
            fail("cmake is missing: install it, or name built executables with --bin")
        r = subprocess.run("cmake -S %s -B %s -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null && "
                           "cmake --build %s -j4 >/dev/null" % (TOP, out, out), shell=True)
        if r.returncode != 0:
            fail("the build failed (status %d)" % r.returncode)
        bin_dir = out
    for exe in ("travo-os2", "travo-dos"):
        if not os.access(os.path.join(bin_dir, exe), os.X_OK):
            fail("%s is not in the directory of the builds" % exe)
    return bin_dir


def floor_programs():
    return (("floor", "floor.c", []), ("floor_mt", "floor_mt.c", ["-pthread"]),
            ("floor_wide", "floor_wide.c", ["-pthread"]), ("measure", "measure.c", []))


def build_floors(cc, scratch):
    """The floors and the measure program, built in scratch: their paths by name."""
    exes = {}
    for name, src, extra in floor_programs():
        exe = exes[name] = os.path.join(scratch, name)
        r = subprocess.run([cc, "-O2", "-o", exe, os.path.join(HERE, src)] + extra, capture_output=True, text=True)
        if r.returncode != 0:
            fail("%s does not compile:\n%s" % (src, r.stderr))
    MEASURE[:] = [exes.pop("measure")]
    return exes


# ---------------------------------------------------------------------------------------------------------------
# Cores

def parse_cpus(cores):
    """A list like taskset's: 0-3,6."""
    cpus = set()
    for part in cores.split(","):
        m = re.fullmatch(r"(\d+)(?:-(\d+))?", part.strip())
        if not m:
            fail("--cpus %s: not a list of cores like 0-3,6" % cores)
        lo, hi = int(m.group(1)), int(m.group(2) or m.group(1))
        if hi < lo:
            fail("--cpus %s: %d-%d runs backwards" % (cores, lo, hi))
        cpus.update(range(lo, hi + 1))
    return sorted(cpus)


def cpu_list(cpus):
    """The shortest taskset form of a sorted list."""
    parts, i = [], 0
    while i < len(cpus):
        j = i
        while j + 1 < len(cpus) and cpus[j + 1] == cpus[j] + 1:
            j += 1
        parts.append(str(cpus[i]) if i == j else "%d-%d" % (cpus[i], cpus[j]))
        i = j + 1
    return ",".join(parts)


def pin(cores):
    """Pins this process, and so every run it starts, to the cores given as taskset -c takes them (default: the first four it may use)."""
    allowed = sorted(os.sched_getaffinity(0))
    cpus = parse_cpus(cores) if cores else allowed[:min(4, len(allowed))]
    outside = [c for c in cpus if c not in allowed]
    if outside:
        fail("--cpus %s: core %s is not in this process's affinity mask %s" % (cores, cpu_list(outside),
                                                                              cpu_list(allowed)))
    os.sched_setaffinity(0, cpus)
    return cpus, allowed


# ---------------------------------------------------------------------------------------------------------------
# Runs

def start(argv, env, stdout, stderr):
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                            start_new_session=True)


def run_once(case, env, scratch, count_lines=False):
    """One run of case under the measure program: (wall s, user s, system s, peak resident KiB, lines on standard
    output, standard error). Fails when its status is not the case's; a run a signal from outside ended is run once
    more."""
    try:
        return run_attempt(case, env, scratch, count_lines)
    except StoppedFromOutside as e:
        print("bench: %s%s was ended by signal %d from outside; once more" % (case.name, case.threads_label(),
                                                                            e.number), file=sys.stderr)
    try:
        return run_attempt(case, env, scratch, count_lines)
    except StoppedFromOutside as e:
        fail("%s%s was ended by signal %d from outside twice" % (case.name, case.threads_label(), e.number))


def run_attempt(case, env, scratch, count_lines):
    err_path, measured = os.path.join(scratch, "stderr"), os.path.join(scratch, "measured")
    if os.path.exists(measured):
        os.unlink(measured)
    with open(err_path, "wb") as err:
        p = start([MEASURE[0], measured] + case.argv, env, subprocess.PIPE if count_lines else subprocess.DEVNULL,
                  err)
        try:
            lines = 0
            if count_lines:
                for chunk in iter(lambda: p.stdout.read(1 << 20), b""):
                    lines += chunk.count(b"\n")
                p.stdout.close()
            p.wait()
        except BaseException:
            # The suite stops: the run, in a session of its own, is not left behind.
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            raise
        if p.returncode < 0 and -p.returncode in OUTSIDE_SIGNALS:
            raise StoppedFromOutside(-p.returncode)
        if p.returncode != 0:
            fail("the measure of %s failed (status %d)" % (case.name, p.returncode))
    stderr = open(err_path, "rb").read().decode("utf-8", "replace")
    status, wall, user, system, kib = open(measured).read().split()
    if int(status) > 128 and int(status) - 128 in OUTSIDE_SIGNALS:
        raise StoppedFromOutside(int(status) - 128)
    if int(status) != case.status:
        fail("%s%s ended with status %s, expected %d: %s\n%s" % (
            case.name, case.threads_label(), status, case.status, " ".join(case.argv), stderr[-2000:]))
    return float(wall), float(user), float(system), int(kib), lines, stderr


class Case:
    """A command timed on one tree: argv, the status it must end with, the tree's state it reads, the thread
    count (None for a peer), the tool it needs and how it says how many entries it handled."""

    def __init__(self, name, argv, status, tree, threads=None, needs=None, reported=None, lines=False, env=None):
        self.name, self.argv, self.status, self.tree, self.threads = name, argv, status, tree, threads
        self.needs, self.reported, self.lines, self.extra_env = needs, reported, lines, env or {}

    def threads_label(self):
        return " (TRAVO_THREADS=%s)" % self.threads if self.threads not in (None, "default") else (
            " (default threads)" if self.threads == "default" else "")

    def env(self, base):
        env = dict(base)
        env.pop("TRAVO_THREADS", None)
        if self.threads not in (None, "default"):
            env["TRAVO_THREADS"] = self.threads
        env.update(self.extra_env)
        return env


def time_case(case, base_env, runs, warm_up, scratch, count):
    """A checked run, then runs timed ones (with warm_up false, the checked run is the first of them): the row of
    case."""
    if case.needs and not case.needs[0]:
        return {"missing": case.needs[1]}
    env = case.env(base_env)
    entries = count[case.tree][0]
    first = run_once(case, env, scratch, count_lines=case.lines)
    lines, stderr = first[4:]
    reported = case.reported(lines, stderr) if case.reported else None
    if reported is not None and reported != entries:
        fail("%s%s handled %d entries, the tree holds %d: %s" % (case.name, case.threads_label(), reported, entries,
                                                                 " ".join(case.argv)))
    walls, users, systems, rss = [], [], [], []
    for i in range(runs):
        wall, user, system, kib, _, _ = first if i == 0 and not warm_up else run_once(case, env, scratch)
        walls.append(wall)
        users.append(user)
        systems.append(system)
        rss.append(kib)
    walls.sort()
    return {"wall": walls[len(walls) // 2], "fastest": walls[0], "user": sum(users) / runs,
            "system": sum(systems) / runs, "rss": max(rss), "reported": reported, "entries": entries,
            "names": count[case.tree][1]}


# ---------------------------------------------------------------------------------------------------------------
# Counts

def count_tree(root):
    """Entries below root (the root not counted; links not followed), the bytes of their names, the largest
    listing, the directories and the depth."""
    entries = names = widest = directories = depth = 0
    # Walked by descriptor: a chain's paths outgrow what a path may hold.
    for path, dirs, files, _ in os.fwalk(root):
        entries += len(dirs) + len(files)
        names += sum(len(n.encode("utf-8", "surrogateescape")) for n in dirs + files)
        widest = max(widest, len(dirs) + len(files))
        directories += len(dirs)
        depth = max(depth, os.path.relpath(path, root).count(os.sep) + (path != root))
    return entries, names, widest, directories, depth


def master_entries(path):
    """The entries a master file records: its lines but the header, the "." and ".." of each directory and its
    end marker."""
    lines = open(path, "rb").read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    i = 1
    while i < len(lines) and b"==>" in lines[i]:
        i += 1
    # travo's own form adds comment lines (its form and origin).
    return sum(1 for line in lines[i:] if line.split(b" ", 1)[0] not in (b".", b"..", b"DIRECTORYEND")
               and not line.startswith(b"//"))


def report_entries(path):
    """The entries of the tree a compare's report says it read: Items, less those Missing from the tree."""
    text = open(path, "rb").read()
    # The classic summary, or travo's own "summary items=N ... missing=N" line.
    items = re.search(rb"Items : *(\d+)", text) or re.search(rb"^summary items=(\d+)", text, re.M)
    missing = re.search(rb"Missing : *(\d+)", text) or re.search(rb"^summary .*\bmissing=(\d+)", text, re.M)
    if not items or not missing:
        fail("the report %s has no summary" % os.path.basename(path))
    return int(items.group(1)) - int(missing.group(1))


def floor_count(_, stderr):
    return int(stderr.split()[0])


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
        fail("the mutation touched %.1f %% of %s, not 2 %%" % (100 * share, root))
    return changed, deleted, added


def terminal_time(argv, status, env, runs, scratch):
    """Median wall time of argv in an 80 x 25 tmux pane, after a warm-up run."""
    times = []
    sock = "travo-bench-%d" % os.getpid()
    script, stamp = os.path.join(scratch, "pane.sh"), os.path.join(scratch, "pane.t")
    cmd = " ".join("'%s'" % a.replace("'", "'\\''") for a in argv)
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
            fail("the compare in a tmux pane ended with status %s, expected %d" % (r, status))
        times.append(float(e) - float(s))
        os.unlink(stamp)
    times = sorted(times[1:])
    return times[len(times) // 2]


# ---------------------------------------------------------------------------------------------------------------
# The cases

def floor_cases(exes, root, tree, label):
    suffix = " (%s)" % label if label else ""
    cases = [Case("floor" + suffix, [exes["floor"], root], 0, tree, reported=floor_count)]
    for t in FLOOR_THREADS:
        cases.append(Case("floor, %d threads%s" % (t, suffix), [exes["floor_mt"], str(t), root], 0, tree,
                          reported=floor_count))
    for t in FLOOR_THREADS:
        cases.append(Case("wide floor, %d threads%s" % (t, suffix), [exes["floor_wide"], str(t), root], 0, tree,
                          reported=floor_count))
    return cases


def floor_key(case):
    """(tree, threads, kind) of a floor's row, None for any other."""
    for kind, prefix in (("", "floor"), ("wide", "wide floor")):
        if case.name == prefix or case.name.startswith(prefix + " (") or case.name.startswith(prefix + ", "):
            return case.tree, 1 if len(case.argv) == 2 else int(case.argv[1]), kind
    return None


def add_ratios(rows):
    """Each row against the floors of its tree in its state, where they were measured."""
    floors = {floor_key(c): row["wall"] for c, row in rows if floor_key(c) and "wall" in row}
    for case, row in rows:
        if "wall" in row:
            for name, at in (("x1", (case.tree, 1, "")), ("x4", (case.tree, 4, "")), ("x8", (case.tree, 8, "")),
                             ("w4", (case.tree, 4, "wide"))):
                row[name] = row["wall"] / floors[at] if at in floors else None


def peer_cases(root, tree, mtree_file, fd, mtree, mutated):
    by_lines = lambda lines, _: lines
    find_lines = lambda lines, _: lines - 1  # find prints the root too
    suffix = " (mutated)" if mutated else ""
    cases = []
    if not mutated:
        fd_need = (fd, "fd-find")
        cases += [
            Case("find -printf", ["find", root, "-printf", "%p %s %T@ %m\\n"], 0, tree, reported=find_lines,
                 lines=True),
            Case("fd -HI", [fd or "fdfind", "-HI", ".", root], 0, tree, needs=fd_need, reported=by_lines, lines=True),
            Case("fd -HI, 1 thread", [fd or "fdfind", "-HI", "-j", "1", ".", root], 0, tree, needs=fd_need,
                 reported=by_lines, lines=True),
            # A date after every time in the tree: fd must stat each entry to test it.
            Case("fd -HI, stat of every entry", [fd or "fdfind", "-HI", "--changed-before", "2100-01-01 00:00:00",
                                                 ".", root], 0, tree, needs=fd_need, reported=by_lines, lines=True),
            Case("mtree create", ["mtree", "-c", "-k", "size,time,mode", "-p", root], 0, tree,
                 needs=(mtree, "mtree-netbsd")),
        ]
    cases.append(Case("mtree verify" + suffix, ["mtree", "-f", mtree_file, "-p", root], 2 if mutated else 0, tree,
                      needs=(mtree, "mtree-netbsd")))
    return cases


def build_cases(name, exe, args, status, tree, reported, threads, env=None):
    """One case of a build per thread count."""
    return [Case(name, [exe] + args, status, tree, threads=t, reported=reported, env=env) for t in threads]


def bench_size(n, args, exes, work, scratch, ram, tools, r):
    """Times every case on trees of about n entries, into r as each is measured."""
    env = dict(os.environ)
    full, dos, wide = os.path.join(work, "full"), os.path.join(work, "dos83"), os.path.join(work, "wide")
    d = os.path.join(work, "d")
    try:
        bench_trees(n, args, exes, work, scratch, ram, tools, r, env, full, dos, wide, d)
    finally:
        for p in (full, dos, wide, d):
            shutil.rmtree(p, ignore_errors=True)


def bench_trees(n, args, exes, work, scratch, ram, tools, r, env, full, dos, wide, d):
    for p in (full, dos, wide, d):
        shutil.rmtree(p, ignore_errors=True)
    os.makedirs(d)
    print("generating %d entries ..." % n, file=sys.stderr)
    gen = [sys.executable, os.path.join(HERE, "gen_tree.py")]
    big = min(50000, n // 2)
    for root, extra in ((full, []), (dos, ["--dos83"]), (wide, ["--big-dir", str(big)])):
        subprocess.run(gen + [root, str(n), "--seed", "1"] + extra, check=True, stdout=subprocess.DEVNULL)
    count = r["count"] = {"full": count_tree(full), "dos": count_tree(dos), "wide": count_tree(wide)}
    env["TRAVO_DRIVES"] = "C=%s;E=%s;W=%s;D=%s;R=%s|RAMKO" % (full, dos, wide, d, ram)
    env.pop("TRAVO_SCREEN", None)
    os2, dosx = exes["os2"], exes["dos"]
    fd, mtree = tools["fd"], tools["mtree"]
    at = lambda name: os.path.join(d, name)
    master = lambda name: lambda lines, _: master_entries(at(name))
    report = lambda name: lambda lines, _: report_entries(at(name))
    mtree_file = os.path.join(work, "mtree.list")
    th = args.threads

    # The master files every compare reads, made once.
    for case in (Case("the OS/2 create", [os2, "/MX", "C:\\", "D:\\OS2.MST"], 3, "full", threads="1"),
                 Case("the DOS create", [dosx, "/MX", "E:\\", "D:\\DOS.MST"], 3, "dos", threads="1"),
                 Case("the OS/2 create of the wide tree", [os2, "/MX", "W:\\", "D:\\WIDE.MST"], 3, "wide",
                      threads="1")):
        run_once(case, case.env(env), scratch)
    for name, tree in (("OS2.MST", "full"), ("DOS.MST", "dos"), ("WIDE.MST", "wide")):
        if master_entries(at(name)) != count[tree][0]:
            fail("%s records %d entries, the tree holds %d" % (name, master_entries(at(name)), count[tree][0]))
    if mtree:
        with open(mtree_file, "wb") as f:
            p = subprocess.run(["mtree", "-c", "-k", "size,time,mode", "-p", full], stdout=f, env=env)
        if p.returncode != 0:
            fail("mtree create ended with status %d" % p.returncode)
    for a, b in (("OS2", "REV"), ("DOS", "DREV"), ("WIDE", "WREV")):
        subprocess.run([sys.executable, os.path.join(HERE, "reverse_master.py"), at(a + ".MST"), at(b + ".MST")],
                       check=True)

    compare = ["/SDTAWB"]
    cases = floor_cases(exes, full, "full", "")
    cases += peer_cases(full, "full", mtree_file, fd, mtree, False)
    cases += build_cases("os2 create /MX", os2, ["/MX", "C:\\", "D:\\T.MST"], 3, "full", master("T.MST"), th)
    cases += build_cases("os2 compare", os2, compare + ["C:\\", "D:\\OS2.MST", "D:\\OS2.OUT"], 0, "full",
                         report("OS2.OUT"), th + [t for t in BEST_OF if t not in th and "default" in th])
    cases += build_cases("os2 compare /N", os2, compare + ["C:\\", "D:\\OS2.MST", "/N"], 0, "full", None, th)
    cases += build_cases("os2 compare reversed master", os2, compare + ["C:\\", "D:\\REV.MST", "D:\\REV.OUT"], 0,
                         "full", report("REV.OUT"), th)
    cases += floor_cases(exes, dos, "dos", "8.3 tree")
    cases += build_cases("dos create /MX", dosx, ["/MX", "E:\\", "D:\\T83.MST"], 3, "dos", master("T83.MST"), th)
    cases += build_cases("dos compare", dosx, compare + ["E:\\", "D:\\DOS.MST", "D:\\DOS.OUT"], 0, "dos",
                         report("DOS.OUT"), th)
    cases += build_cases("dos compare reversed master", dosx, compare + ["E:\\", "D:\\DREV.MST", "D:\\DREV.OUT"], 0,
                         "dos", report("DREV.OUT"), th)
    cases += floor_cases(exes, wide, "wide", "wide tree")
    cases += build_cases("os2 create /MX (wide tree)", os2, ["/MX", "W:\\", "D:\\TW.MST"], 3, "wide",
                         master("TW.MST"), th)
    cases += build_cases("os2 compare (wide tree)", os2, compare + ["W:\\", "D:\\WIDE.MST", "D:\\WIDE.OUT"], 0,
                         "wide", report("WIDE.OUT"), th)
    cases += build_cases("os2 compare reversed master (wide tree)", os2,
                         compare + ["W:\\", "D:\\WREV.MST", "D:\\WREV.OUT"], 0, "wide", report("WREV.OUT"), th)

    # Small trees take more runs: the machine's noise weighs more on a short run.
    runs = r["runs"] = args.repetitions or max(args.runs, min(10, args.runs * 1000000 // n))
    print("timing %d entries, %d runs each ..." % (n, runs), file=sys.stderr)
    r["load"] = [os.getloadavg()[0]]
    rows = r["rows"]
    for case in cases:
        rows.append((case, time_case(case, env, runs, args.warm_up, scratch, count)))
    for t in ("1", "default"):
        if tools["tmux"] and t in th:
            c = Case("os2 compare", [os2] + compare + ["C:\\", "D:\\OS2.MST", "D:\\OS2.OUT"], 0, "full", threads=t)
            r["term"][t] = terminal_time(c.argv, 0, c.env(env), runs, scratch)

    print("mutating ...", file=sys.stderr)
    r["changes"] = {"full": mutate(full, False, count["full"][0]), "dos": mutate(dos, True, count["dos"][0])}
    count["full (mutated)"], count["dos (mutated)"] = count_tree(full), count_tree(dos)
    mutated = floor_cases(exes, full, "full (mutated)", "mutated")
    mutated += peer_cases(full, "full (mutated)", mtree_file, fd, mtree, True)
    mutated += build_cases("os2 compare (mutated)", os2, compare + ["C:\\", "D:\\OS2.MST", "D:\\OS2.OUT"], 2,
                           "full (mutated)", report("OS2.OUT"), th)
    # What option R keeps, listed and not removed: the tree stays as it is for every run.
    mutated += build_cases(DRY_RUN, os2, ["/SDTAWRB", "C:\\", "D:\\OS2.MST", "D:\\DRY.OUT"], 2, "full (mutated)",
                           report("DRY.OUT"), th, env={"TRAVO_MAX_REMOVE": "0"})
    mutated += floor_cases(exes, dos, "dos (mutated)", "8.3 tree, mutated")
    mutated += build_cases("dos compare (mutated)", dosx, compare + ["E:\\", "D:\\DOS.MST", "D:\\DOS.OUT"], 2,
                           "dos (mutated)", report("DOS.OUT"), th)
    for case in mutated:
        rows.append((case, time_case(case, env, runs, args.warm_up, scratch, count)))
    r["load"].append(os.getloadavg()[0])


DRY_RUN = "os2 compare, option R dry run (mutated)"


def shape_sizes(quick):
    """(tree, what gen_shapes.py makes, its count): a tenth of the small and the flat trees when quick."""
    k = 10 if quick else 1
    return [("small dirs", "small", 10000 // k), ("chain", "chain", 500), ("one dir", "flat", 200000 // k)]


def bench_shapes(args, exes, work, scratch, ram, tools, r):
    """Times the floors and the builds on the trees of one shape each, into r."""
    roots = {tree: os.path.join(work, "shape-" + shape) for tree, shape, _ in shape_sizes(args.quick)}
    d = os.path.join(work, "d")
    try:
        for p in list(roots.values()) + [d]:
            shutil.rmtree(p, ignore_errors=True)
        os.makedirs(d)
        print("generating the shapes ...", file=sys.stderr)
        for tree, shape, n in shape_sizes(args.quick):
            subprocess.run([sys.executable, os.path.join(HERE, "gen_shapes.py"), shape, roots[tree], str(n)],
                           check=True, stdout=subprocess.DEVNULL)
        count = r["count"] = {tree: count_tree(root) for tree, root in roots.items()}
        env = dict(os.environ)
        env["TRAVO_DRIVES"] = "S=%s;F=%s;D=%s;R=%s|RAMKO" % (roots["small dirs"], roots["one dir"], d, ram)
        env.pop("TRAVO_SCREEN", None)
        os2, travo, th = exes["os2"], exes["travo"], args.threads
        at = lambda name: os.path.join(d, name)
        master = lambda name: lambda lines, _: master_entries(at(name))
        report = lambda name: lambda lines, _: report_entries(at(name))
        made = [Case("the OS/2 create of the small directories", [os2, "/MX", "S:\\", "D:\\S.MST"], 3,
                     "small dirs", threads="1"),
                Case("the OS/2 create of the one directory", [os2, "/MX", "F:\\", "D:\\F.MST"], 3, "one dir",
                     threads="1")]
        if travo:
            made.append(Case("the travo create of the chain", [travo, "create", roots["chain"], "-o", at("chain.mst")],
                             0, "chain", threads="1"))
        for case in made:
            run_once(case, case.env(env), scratch)
        cases = []
        for tree, drive, name in (("small dirs", "S", "S"), ("one dir", "F", "F")):
            cases += floor_cases(exes, roots[tree], tree, tree)
            cases += build_cases("os2 create /MX (%s)" % tree, os2, ["/MX", drive + ":\\", "D:\\T%s.MST" % name], 3,
                                 tree, master("T%s.MST" % name), th)
            cases += build_cases("os2 compare (%s)" % tree, os2, ["/SDTAWB", drive + ":\\", "D:\\%s.MST" % name,
                                                                  "D:\\%s.OUT" % name], 0, tree,
                                 report("%s.OUT" % name), th)
        cases += floor_cases(exes, roots["chain"], "chain", "chain")
        if travo:
            cases += build_cases("travo create (chain)", travo, ["create", roots["chain"], "-o", at("tchain.mst")], 0,
                                 "chain", master("tchain.mst"), th)
            cases += build_cases("travo compare (chain)", travo, ["compare", roots["chain"], "-m", at("chain.mst"),
                                                                  "-r", at("chain.out")], 0, "chain",
                                 report("chain.out"), th)
        else:
            cases.append(Case("travo (chain)", [], 0, "chain", needs=(None, "travo (its build)")))
        r["runs"] = args.repetitions or max(args.runs, min(10, args.runs * 1000000 // max(c[0] for c in count.values())))
        print("timing the shapes, %d runs each ..." % r["runs"], file=sys.stderr)
        r["load"] = [os.getloadavg()[0]]
        for case in cases:
            r["rows"].append((case, time_case(case, env, r["runs"], args.warm_up, scratch, count)))
        r["load"].append(os.getloadavg()[0])
    finally:
        for p in list(roots.values()) + [d]:
            shutil.rmtree(p, ignore_errors=True)


# ---------------------------------------------------------------------------------------------------------------
# The table

def machine(work, cpus, allowed):
    cpu = ""
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem = ""
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal"):
            mem = "%.0f GiB RAM" % (int(line.split()[1]) / 1024 ** 2)
    return ["- CPU: %s, %d cores (%d usable), %s" % (cpu, os.cpu_count(), len(allowed), mem),
            "- runs pinned to cores %s (%d cores, as under taskset -c %s)" % (cpu_list(cpus), len(cpus),
                                                                            cpu_list(cpus)),
            "- kernel: Linux %s (%s)" % (platform.release(), platform.libc_ver()[0] + " " + platform.libc_ver()[1]),
            "- file system of the trees: %s; working copies on %s" % (fs_type(work), fs_type("/dev/shm")
                                                                      if os.path.isdir("/dev/shm") else fs_type(work))]


def git(*args):
    """What git says in the source tree; empty where there is no git or no repository (a release tarball)."""
    try:
        return subprocess.run(["git", "-C", TOP, *args], capture_output=True, text=True).stdout.strip()
    except OSError:
        return ""


def commit():
    head = git("rev-parse", "HEAD")
    dirty = git("status", "--porcelain", "--untracked-files=no")
    return (head or "unknown") + (" with uncommitted changes" if dirty else "")


def threads_cell(case):
    if case.threads is None:
        if floor_key(case):
            return str(floor_key(case)[1])
        if case.name.startswith("fd") and "-j" not in case.argv:
            return "all"
        return "1"
    return "default" if case.threads == "default" else case.threads


def key(case):
    return (case.name, case.threads)


GROWTH = [("create", "os2 create /MX"), ("compare", "os2 compare"), ("compare after the changes", "os2 compare (mutated)"),
          ("compare of a reversed master", "os2 compare reversed master"),
          ("create, wide tree", "os2 create /MX (wide tree)"), ("compare, wide tree", "os2 compare (wide tree)"),
          ("compare of a reversed master, wide tree", "os2 compare reversed master (wide tree)"),
          ("DOS build, create", "dos create /MX"), ("DOS build, compare", "dos compare")]
COMPARES = ["os2 compare", "os2 compare (mutated)", "os2 compare reversed master", "dos compare",
            "dos compare (mutated)", "dos compare reversed master"]
CREATES = ["os2 create /MX", "dos create /MX"]


def cell(value, form):
    return "—" if value is None else form % value


def table(r):
    out = ["| command | threads | entries | handled | status | wall s | fastest s | user s | system s | × floor | "
           "× 4-thread floor | ns per entry | peak MiB | bytes per entry beyond names |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for case, row in r["rows"]:
        if "missing" in row:
            out.append("| %s | %s | | | | not run: %s is not installed | | | | | | | | |" % (
                case.name, threads_cell(case), row["missing"]))
            continue
        out.append("| %s | %s | %d | %s | %d | %.3f | %.3f | %.3f | %.3f | %s | %s | %.0f | %.1f | %.0f |" % (
            case.name, threads_cell(case), row["entries"], "—" if row["reported"] is None else "%d" % row["reported"],
            case.status, row["wall"], row["fastest"], row["user"], row["system"], cell(row.get("x1"), "%.2f"),
            cell(row.get("x4"), "%.2f"), 1e9 * row["wall"] / row["entries"], row["rss"] / 1024,
            (row["rss"] * 1024 - row["names"]) / row["entries"]))
    return out


def targets(per, shapes, args, cpus):
    """The targets at the largest size and on the shapes: (what, (bound, relation, test), measured)."""
    out = []
    at_most = lambda bound: (bound, "<=", lambda v: v <= bound)
    at_least = lambda bound: (bound, ">=", lambda v: v >= bound)
    nice = lambda name: name.replace("os2", "OS/2").replace("dos", "DOS")
    label = lambda t: "default threads" if t == "default" else "%s thread%s" % (t, "" if t == "1" else "s")
    if per:
        large = max(per)
        rows = {key(c): row for c, row in per[large]["rows"]}
        have = lambda name, t, ratio="wall": (name, t) in rows and rows[(name, t)].get(ratio) is not None
        for name in COMPARES:
            if have(name, "4", "x4"):
                out.append(("%s, 4 threads, × 4-thread floor" % nice(name), at_most(1.15), rows[(name, "4")]["x4"]))
            if have(name, "8", "x8"):
                out.append(("%s, 8 threads, × 8-thread floor" % nice(name), at_most(1.20), rows[(name, "8")]["x8"]))
            if have(name, "1", "x1"):
                out.append(("%s, 1 thread, × floor" % nice(name), at_most(1.25), rows[(name, "1")]["x1"]))
        for name in CREATES:
            if have(name, "4", "x4"):
                out.append(("%s, 4 threads, × 4-thread floor" % nice(name), at_most(1.10), rows[(name, "4")]["x4"]))
            if have(name, "8", "x8"):
                out.append(("%s, 8 threads, × 8-thread floor" % nice(name), at_most(1.20), rows[(name, "8")]["x8"]))
            if have(name, "1", "x1"):
                out.append(("%s, 1 thread, × floor" % nice(name), at_most(1.15), rows[(name, "1")]["x1"]))
        for name in ("os2 compare", "dos compare", "os2 compare (wide tree)"):
            for t in args.threads:
                if have(name, t):
                    row = rows[(name, t)]
                    out.append(("peak memory of %s, %s, bytes per entry beyond the names" % (nice(name), label(t)),
                                at_most(40), (row["rss"] * 1024 - row["names"]) / row["entries"]))
        for t in args.threads:
            if have(DRY_RUN, t) and have("os2 compare (mutated)", t):
                dry, plain = rows[(DRY_RUN, t)], rows[("os2 compare (mutated)", t)]
                out.append(("peak memory of the OS/2 dry run of option R beyond the plain compare's, %s, bytes per "
                            "entry" % label(t), at_most(10), (dry["rss"] - plain["rss"]) * 1024 / dry["entries"]))
        best = [rows[("os2 compare", t)]["wall"] for t in BEST_OF if have("os2 compare", t)]
        if have("os2 compare", "default") and best:
            out.append(("OS/2 compare, default threads on a %d-core mask ÷ the best of %s threads"
                        % (len(cpus), ", ".join(t for t in BEST_OF if have("os2 compare", t))), at_most(1.03),
                        rows[("os2 compare", "default")]["wall"] / min(best)))
        for peer, ours, bound in (("mtree verify", "os2 compare", 8), ("mtree create", "os2 create /MX", 5)):
            if have(peer, None) and have(ours, "4"):
                out.append(("%s time ÷ %s time, 4 threads" % (peer, nice(ours)), at_least(bound),
                            rows[(peer, None)]["wall"] / rows[(ours, "4")]["wall"]))
        for t, pane in per[large]["term"].items():
            if have("os2 compare", t):
                out.append(("OS/2 compare in an 80 x 25 tmux pane ÷ without a terminal, %s" % label(t),
                            at_most(1.05), pane / rows[("os2 compare", t)]["wall"]))
        if len(per) >= 2:
            small = min(per)
            srows = {key(c): row for c, row in per[small]["rows"]}
            for what, name in GROWTH[:7]:
                for t in ("1", "4"):
                    if (name, t) in srows and have(name, t):
                        a, b = srows[(name, t)], rows[(name, t)]
                        g = (b["wall"] / b["entries"]) / (a["wall"] / a["entries"])
                        out.append(("growth of the time per entry: %s, %s" % (what, label(t)), at_most(1.15), g))
    if shapes and shapes["rows"]:
        rows = {key(c): row for c, row in shapes["rows"]}
        have = lambda name, t, ratio: (name, t) in rows and rows[(name, t)].get(ratio) is not None
        for what, name, ratio, t, bound, floor in (
                ("OS/2 compare, small directories", "os2 compare (small dirs)", "x4", "4", 1.15, "4-thread floor"),
                ("OS/2 create, small directories", "os2 create /MX (small dirs)", "x4", "4", 1.10, "4-thread floor"),
                ("OS/2 compare, one directory", "os2 compare (one dir)", "w4", "4", 1.2, "wide floor on 4 threads"),
                ("OS/2 create, one directory", "os2 create /MX (one dir)", "w4", "4", 1.2, "wide floor on 4 threads"),
                ("travo compare, the chain", "travo compare (chain)", "x1", "1", 1.5, "floor"),
                ("travo create, the chain", "travo create (chain)", "x1", "1", 1.5, "floor")):
            if have(name, t, ratio):
                out.append(("%s, %s, × %s" % (what, label(t), floor), at_most(bound), rows[(name, t)][ratio]))
    return out


def growth(per):
    small, large = min(per), max(per)
    srows = {key(c): (c, row) for c, row in per[small]["rows"]}
    out = ["## Growth from %d to %d entries" % (small, large), "",
           "Time per entry of the large tree ÷ that of the small one; beside it the same for the one-thread floor "
           "of that tree, what the file system itself adds.", "", "| run | threads | growth | floor's growth |",
           "|---|---|---|---|"]
    floor_of = lambda rows, tree: ([row for c, row in rows if floor_key(c) == (tree, 1, "") and "wall" in row]
                                   or [None])[0]
    for what, name in GROWTH + [("mtree verify", "mtree verify")]:
        for c, b in per[large]["rows"]:
            if c.name != name or key(c) not in srows or "wall" not in b or "wall" not in srows[key(c)][1]:
                continue
            a = srows[key(c)][1]
            g = (b["wall"] / b["entries"]) / (a["wall"] / a["entries"])
            fa, fb = floor_of(per[small]["rows"], c.tree), floor_of(per[large]["rows"], c.tree)
            fg = (fb["wall"] / fb["entries"]) / (fa["wall"] / fa["entries"]) if fa and fb else None
            out.append("| %s | %s | %.2f | %s |" % (what, threads_cell(c), g, cell(fg, "%.2f")))
    out.append("")
    return out


def size_section(n, r):
    out = ["## About %d entries" % n, ""]
    c = r["count"]
    if "full" in c and "dos" in c and "wide" in c:
        line = ("Trees: %d entries (%d bytes of names); 8.3 tree %d (%d); wide tree %d with one directory of %d files."
                % (c["full"][0], c["full"][1], c["dos"][0], c["dos"][1], c["wide"][0], c["wide"][2]))
        if "changes" in r:
            line += (" After 2 %% changes (%s changed, %s deleted, %s added): %d and %d in the 8.3 tree."
                     % (*r["changes"]["full"], c["full (mutated)"][0], c["dos (mutated)"][0]))
        out += [line, ""]
    if "runs" in r:
        out += ["%d timed runs of each; load average %s." % (r["runs"], " and ".join(
            "%.1f %s" % (v, w) for v, w in zip(r["load"], ("before the runs", "after them")))), ""]
    out += table(r)
    out.append("")
    rows = {key(cs): row for cs, row in r["rows"]}
    if not r["term"] and "runs" in r:
        out.append("- os2 compare in an 80 x 25 tmux pane: not run: tmux is not installed")
    for t, pane in r["term"].items():
        out.append("- os2 compare in an 80 x 25 tmux pane, %s: %.3f s, %.2f × the same compare without a "
                   "terminal" % ("default threads" if t == "default" else "TRAVO_THREADS=" + t, pane,
                                 pane / rows[("os2 compare", t)]["wall"]))
    out.append("")
    return out


def shapes_section(r):
    out = ["## Trees of one shape", ""]
    c = r["count"]
    if c:
        out += ["Small directories: %d entries in %d directories; the chain: %d entries, %d directories deep; one "
                "directory of %d files. Ratios to the floors of the same tree; the wide floor is beside them."
                % (c["small dirs"][0], c["small dirs"][3], c["chain"][0], c["chain"][4], c["one dir"][0]), ""]
    if "runs" in r:
        out += ["%d timed runs of each." % r["runs"], ""]
    out += table(r)
    out.append("")
    wide = [(case, row) for case, row in r["rows"] if row.get("w4") is not None and not floor_key(case)]
    if wide:
        out += ["| command | threads | × wide floor on 4 threads |", "|---|---|---|"]
        out += ["| %s | %s | %.2f |" % (case.name, threads_cell(case), row["w4"]) for case, row in wide]
        out.append("")
    return out


def measure(args, sizes, exes, work, scratch, ram, tools, cpus, allowed):
    thread_note = ", ".join("TRAVO_THREADS unset" if t == "default" else "TRAVO_THREADS=%s" % t
                            for t in args.threads)
    out = ["# TRAVO benchmark", "", "- commit: " + commit()] + machine(work, cpus, allowed) + [
        "- executables: %s" % ("built as given with --bin" if args.bin else "Release build, no tests"),
        "- date: %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), "",
        "Median wall time of the timed runs after a checked warm-up run (%s), warm cache; user and system are CPU "
        "seconds, the mean of the runs, summed over all threads; peak MiB is the largest resident set of the runs. "
        "× floor is the ratio to the floor of the same tree in the same state, one thread, getdents64 and "
        "fstatat of every entry; × 4-thread floor to the same work on 4 threads. The threads column of the "
        "builds is their TRAVO_THREADS (%s; \"default\" leaves it unset); of the floors and peers the threads "
        "they run, \"all\" for every core they may use. Every run ended with the status of its status column; "
        "\"handled\" is the count the command gave (the floors' count, the lines of fd and find, a create's master "
        "file, a compare's Items less Missing), equal to the entries of the tree wherever it is given."
        % ("as here" if args.warm_up else "not here: the quick mode times the checked run", thread_note), ""]
    per, shapes, stopped = {}, None, None
    try:
        for n in sizes:
            per[n] = {"rows": [], "term": {}, "count": {}}
            bench_size(n, args, exes, work, scratch, ram, tools, per[n])
        if args.shapes:
            shapes = {"rows": [], "term": {}, "count": {}}
            bench_shapes(args, exes, work, scratch, ram, tools, shapes)
    except (Failure, Stopped, KeyboardInterrupt) as e:
        stopped = str(e) or "interrupted"
    for r in list(per.values()) + ([shapes] if shapes else []):
        add_ratios(r["rows"])
    if stopped:
        out += ["**The suite stopped before its end: %s.** What it measured until then follows." % stopped, ""]
    for n, r in per.items():
        out += size_section(n, r)
    if shapes:
        out += shapes_section(shapes)
    if len(per) >= 2 and not stopped:
        out += growth(per)
    found = targets(per, shapes, args, cpus)
    if found:
        where = "%d entries" % max(per) if per else "the shapes"
        out += ["## Targets at %s%s" % (where, " and on the trees of one shape" if per and shapes else ""), "",
                "Ratios to the floors of the same run; \"by\" is how far the figure lies from its bound, as a share "
                "of the bound.", "", "| target | bound | measured | met | by |", "|---|---|---|---|---|"]
        for what, (bound, rel, test), value in found:
            out.append("| %s | %s %g | %.2f | %s | %+.0f %% |" % (what, rel, bound, value, "met" if test(value) else
                                                                  "missed", 100 * (value - bound) / bound))
        out.append("")
    text = "\n".join(out)
    print(text)
    if args.output != "-":
        path = args.output or os.path.join(HERE, "results", "results-%s.md"
                                           % datetime.datetime.now().strftime("%Y-%m-%d-%H%M"))
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        open(path, "w").write(text)
        print("written to", path, file=sys.stderr)
    if stopped:
        fail("the suite stopped: %s" % stopped.removeprefix("bench: "))


def main():
    ap = argparse.ArgumentParser(description="Times TRAVO beside the floor and its peers.")
    ap.add_argument("--entries", default=None, help="tree sizes, comma-separated (default 100000,1000000)")
    ap.add_argument("--runs", type=int, default=3, help="timed runs of each case at least; small trees get more "
                                                        "(default 3)")
    ap.add_argument("--repetitions", type=int, default=None, help="timed runs of each case, exactly")
    ap.add_argument("--cpus", default=None, help="the cores to run on, as taskset -c takes them (default: the "
                                                 "first four of this process's affinity mask)")
    ap.add_argument("--threads", default=",".join(THREADS), help="TRAVO_THREADS of the builds' runs, "
                                                                 "comma-separated; default leaves it unset")
    ap.add_argument("--work", default=None, help="where the trees are made (default a new directory in /var/tmp)")
    ap.add_argument("--bin", default=None, help="a directory holding built travo-os2 and travo-dos (default: "
                                                "build them in build-bench)")
    ap.add_argument("--output", default=None, help="the results file; - for standard output only (default "
                                                   "bench/results/results-DATE.md)")
    ap.add_argument("--no-shapes", dest="shapes", action="store_false", help="leave out the trees of one shape each")
    ap.add_argument("--quick", action="store_true", help="20,000 entries, 1 run of each case, no warm-up, a tenth "
                                                         "of the shapes, results on standard output only: shows that "
                                                         "the suite works")
    args = ap.parse_args()
    args.warm_up = not args.quick
    if args.quick:
        args.entries = args.entries or "20000"
        args.repetitions = args.repetitions or 1
        args.output = args.output or "-"
    args.entries = args.entries or "100000,1000000"
    try:
        sizes = [int(x) for x in args.entries.split(",")]
        args.threads = [t.strip() for t in args.threads.split(",")]
        for t in args.threads:
            if t != "default" and not (t.isdigit() and int(t) >= 1):
                fail("--threads %s: each is default or a count of 1 or more" % t)
        if min(sizes) < 1000:
            fail("--entries: each tree needs 1000 entries or more")
        if args.repetitions is not None and args.repetitions < 1 or args.runs < 1:
            fail("--runs and --repetitions take 1 or more")
        # Stopped from outside, the suite still writes what it measured.
        for number in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, stop)
        run(args, sizes)
    except Failure as e:
        sys.exit(str(e))


def stop(number, _frame):
    raise Stopped("signal %d" % number)


def run(args, sizes):
    cc = c_compiler()
    if args.work:
        os.makedirs(args.work, exist_ok=True)
    vfs = os.statvfs(args.work or "/var/tmp")
    # Three trees of the largest size, most files empty or sparse.
    if vfs.f_files and vfs.f_favail < 3.2 * max(sizes):
        fail("%d free inodes, the trees need about %d" % (vfs.f_favail, 3.2 * max(sizes)))
    bin_dir = build(os.path.join(TOP, "build-bench"), args.bin and os.path.abspath(args.bin))
    cpus, allowed = pin(args.cpus)
    tools = {"fd": which_fd(), "mtree": shutil.which("mtree"), "tmux": shutil.which("tmux")}
    work = args.work or tempfile.mkdtemp(prefix="travo-bench-", dir="/var/tmp")
    scratch = tempfile.mkdtemp(prefix="travo-bench-scratch-")
    # The fast drive for the working copies: a RAM disk where there is one.
    ram = tempfile.mkdtemp(prefix="travo-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        exes = build_floors(cc, scratch)
        exes.update({"os2": os.path.join(bin_dir, "travo-os2"), "dos": os.path.join(bin_dir, "travo-dos")})
        travo = os.path.join(bin_dir, "travo")
        exes["travo"] = travo if os.access(travo, os.X_OK) else None
        measure(args, sizes, exes, work, scratch, ram, tools, cpus, allowed)
    finally:
        for p in (scratch, ram) + (() if args.work else (work,)):
            shutil.rmtree(p, ignore_errors=True)


if __name__ == "__main__":
    main()
