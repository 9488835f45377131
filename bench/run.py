#!/usr/bin/env python3
"""The benchmark suite: generates trees, times TRAVO beside the floor and its
peers on the same tree with a warm cache, and writes a markdown table to
bench/results/.

Usage: bench/run.py [--entries 100000,1000000] [--runs 3] [--work DIR]
Needs: hyperfine, /usr/bin/time, mtree (Debian's mtree-netbsd), tmux, gcc.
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
TOP = os.path.dirname(HERE)


def sh(cmd, **kw):
    return subprocess.run(cmd, shell=True, check=True, **kw)


def build(out):
    sh("cmake -S %s -B %s -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null && cmake --build %s -j4 >/dev/null"
       % (TOP, out, out))
    sh("gcc -O2 -o %s/floor %s/floor.c" % (out, HERE))


def hyperfine(commands, runs, env):
    """Median wall and CPU seconds of each command (name -> (wall, user+sys))."""
    out = tempfile.mktemp(suffix=".json")
    args = ["hyperfine", "-i", "-w", "1", "-r", str(runs), "--export-json", out, "-N"] if False else \
        ["hyperfine", "-i", "-w", "1", "-r", str(runs), "--export-json", out]
    names = []
    for name, cmd in commands:
        args += ["-n", name, cmd]
        names.append(name)
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)
    data = json.load(open(out))
    os.unlink(out)
    result = {}
    for r in data["results"]:
        times = sorted(r["times"])
        cpu = r["user"] + r["system"]
        result[r["command"]] = (times[len(times) // 2], cpu)
    return result


def peak_rss_kib(cmd, env):
    r = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", cmd + " >/dev/null 2>&1"], env=env,
                       capture_output=True, text=True)
    return int(r.stderr.strip().splitlines()[-1])


def name_bytes(root):
    total = 0
    for _, dirs, files in os.walk(root):
        total += sum(len(n.encode("utf-8", "surrogateescape")) for n in dirs + files)
    return total


def terminal_time(cmd, env, runs):
    """Median wall time of cmd in an 80 x 25 tmux pane."""
    times = []
    sock = "travo-bench-%d" % os.getpid()
    for _ in range(runs + 1):
        script = tempfile.mktemp()
        with open(script, "w") as f:
            f.write("#!/bin/sh\ns=$(date +%%s.%%N)\n%s >/dev/null 2>&1\ne=$(date +%%s.%%N)\n"
                    "echo \"$s $e\" > %s.t\ntmux -L %s wait-for -S done\n" % (cmd, script, sock))
        os.chmod(script, 0o755)
        subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", script],
                       check=True, env=env)
        subprocess.run(["tmux", "-L", sock, "wait-for", "done"], check=True)
        s, e = map(float, open(script + ".t").read().split())
        times.append(e - s)
        subprocess.run(["tmux", "-L", sock, "kill-server"], stderr=subprocess.DEVNULL)
        os.unlink(script)
        os.unlink(script + ".t")
    times = sorted(times[1:])
    return times[len(times) // 2]


def bench_size(n, args, bin_dir, work):
    rows = []
    env = dict(os.environ)
    full, dos = os.path.join(work, "full"), os.path.join(work, "dos83")
    d, ram = os.path.join(work, "d"), tempfile.mkdtemp(dir="/dev/shm") if os.path.isdir("/dev/shm") else os.path.join(work, "r")
    for p in (full, dos, d, ram):
        shutil.rmtree(p, ignore_errors=True)
    os.makedirs(d)
    os.makedirs(ram, exist_ok=True)
    print("generating %d entries ..." % n, file=sys.stderr)
    sh("%s %s/gen_tree.py %s %d --seed 1 >/dev/null" % (sys.executable, HERE, full, n))
    sh("%s %s/gen_tree.py %s %d --seed 1 --dos83 >/dev/null" % (sys.executable, HERE, dos, n))
    env["TRAVO_DRIVES"] = "C=%s;E=%s;D=%s;R=%s|RAMKO" % (full, dos, d, ram)
    env.pop("TRAVO_SCREEN", None)
    os2, dosx, floor = bin_dir + "/travo-os2", bin_dir + "/travo-dos", bin_dir + "/floor"
    mtree_file = os.path.join(work, "mtree.list")
    sh("%s/travo-os2 /MX 'C:\\' 'D:\\OS2.MST' </dev/null >/dev/null || true" % bin_dir, env=env)
    sh("%s/travo-dos /MX 'E:\\' 'D:\\DOS.MST' </dev/null >/dev/null || true" % bin_dir, env=env)
    sh("mtree -c -k size,time,mode -p %s > %s" % (full, mtree_file))
    sh("%s %s/reverse_master.py %s/OS2.MST %s/REV.MST" % (sys.executable, HERE, d, d))
    cmds = [
        ("floor", "%s %s" % (floor, full)),
        ("floor (8.3 tree)", "%s %s" % (floor, dos)),
        ("find -printf", "find %s -printf '%%p %%s %%T@ %%m\\n' >/dev/null" % full),
        ("mtree create", "mtree -c -k size,time,mode -p %s >/dev/null" % full),
        ("mtree verify", "mtree -f %s -p %s >/dev/null" % (mtree_file, full)),
        ("os2 create /MX", "setsid -w %s /MX 'C:\\' 'D:\\T.MST' </dev/null" % os2),
        ("os2 compare", "setsid -w %s /SDTAWB 'C:\\' 'D:\\OS2.MST' 'D:\\OS2.OUT' </dev/null" % os2),
        ("os2 compare /N", "setsid -w %s /SDTAWB 'C:\\' 'D:\\OS2.MST' /N </dev/null" % os2),
        ("os2 compare reversed master", "setsid -w %s /SDTAWB 'C:\\' 'D:\\REV.MST' 'D:\\REV.OUT' </dev/null" % os2),
        ("dos create /MX", "setsid -w %s /MX 'E:\\' 'D:\\T83.MST' </dev/null" % dosx),
        ("dos compare", "setsid -w %s /SDTAWB 'E:\\' 'D:\\DOS.MST' 'D:\\DOS.OUT' </dev/null" % dosx),
    ]
    print("timing %d entries ..." % n, file=sys.stderr)
    res = hyperfine(cmds, args.runs, env)
    rss = {name: peak_rss_kib(cmd, env) for name, cmd in cmds if name in ("os2 compare", "dos compare")}
    term = None
    if shutil.which("tmux"):
        term = terminal_time("%s /SDTAWB 'C:\\' 'D:\\OS2.MST' 'D:\\OS2.OUT'" % os2, env, args.runs)
    print("mutating ...", file=sys.stderr)
    sh("%s %s/mutate.py %s >/dev/null" % (sys.executable, HERE, full))
    sh("%s %s/mutate.py %s --dos83 >/dev/null" % (sys.executable, HERE, dos))
    res.update(hyperfine([
        ("floor (mutated)", "%s %s" % (floor, full)),
        ("mtree verify (mutated)", "mtree -f %s -p %s >/dev/null" % (mtree_file, full)),
        ("os2 compare (mutated)", "setsid -w %s /SDTAWB 'C:\\' 'D:\\OS2.MST' 'D:\\OS2.OUT' </dev/null" % os2),
        ("dos compare (mutated)", "setsid -w %s /SDTAWB 'E:\\' 'D:\\DOS.MST' 'D:\\DOS.OUT' </dev/null" % dosx),
    ], args.runs, env))
    entries = int(subprocess.run("find %s | wc -l" % full, shell=True, capture_output=True, text=True).stdout) - 1
    names = name_bytes(full)
    shutil.rmtree(ram, ignore_errors=True)
    return res, rss, term, entries, names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--entries", default="100000,1000000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    bin_dir = os.path.join(TOP, "build-bench")
    build(bin_dir)
    work = args.work or tempfile.mkdtemp(prefix="travo-bench-", dir="/var/tmp")
    cpu = ""
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    machine = "%s, %d cores, %s, %s" % (cpu, os.cpu_count(), platform.platform(), datetime.date.today())
    out = ["# TRAVO benchmark", "", "Machine: " + machine, "",
           "Median of %d runs after a warm-up run (hyperfine), warm cache; ratios to the floor of the same tree." % args.runs,
           ""]
    per_entry = {}
    for n in [int(x) for x in args.entries.split(",")]:
        res, rss, term, entries, names = bench_size(n, args, bin_dir, work)
        f_wall = res["floor"][0]
        f83 = res["floor (8.3 tree)"][0]
        fm = res["floor (mutated)"][0]
        out += ["## %d entries (%d in the tree, %d bytes of names)" % (n, entries, names), "",
                "| command | wall s | cpu s | × floor |", "|---|---|---|---|"]
        for name, (wall, cpu_s) in res.items():
            base = f83 if "dos" in name or "8.3" in name else (fm if "mutated" in name else f_wall)
            out.append("| %s | %.3f | %.3f | %.2f |" % (name, wall, cpu_s, wall / base))
        out.append("")
        for name, kib in rss.items():
            extra = (kib * 1024 - names) / max(entries, 1)
            out.append("- peak RSS of %s: %.1f MiB, %.0f bytes per entry beyond the names" % (name, kib / 1024, extra))
        if term:
            out.append("- os2 compare in an 80 x 25 tmux pane: %.3f s, %.2f × the same compare without a terminal"
                       % (term, term / res["os2 compare"][0]))
        out.append("")
        per_entry[n] = (res["os2 compare"][0] / entries, res["os2 create /MX"][0] / entries,
                        res["os2 compare reversed master"][0] / entries)
        last = (res, rss, term, entries, names)
    if len(per_entry) >= 2:
        small, large = min(per_entry), max(per_entry)
        out.append("## Growth from %d to %d entries (time per entry, large ÷ small)" % (small, large))
        out.append("")
        for i, what in enumerate(("compare", "create", "compare of a reversed master file")):
            out.append("- %s: %.2f" % (what, per_entry[large][i] / per_entry[small][i]))
        out.append("")
    if len(per_entry) >= 2:
        res, rss, term, entries, names = last
        ratio = lambda a, b: res[a][0] / res[b][0]
        mem = (rss["os2 compare"] * 1024 - names) / entries
        growth = max(per_entry[large][i] / per_entry[small][i] for i in range(3))
        rows = [
            ("create <= 1.3 x floor", ratio("os2 create /MX", "floor"), 1.3, True),
            ("compare <= 2.0 x floor", ratio("os2 compare", "floor"), 2.0, True),
            ("compare of the mutated tree <= 2.0 x floor", ratio("os2 compare (mutated)", "floor (mutated)"), 2.0, True),
            ("create >= 2 x faster than mtree create", ratio("mtree create", "os2 create /MX"), 2.0, False),
            ("compare >= 2 x faster than mtree verify", ratio("mtree verify", "os2 compare"), 2.0, False),
            ("compare of the mutated tree >= 2 x faster than mtree verify",
             ratio("mtree verify (mutated)", "os2 compare (mutated)"), 2.0, False),
            ("peak memory of a compare <= 100 bytes per entry beyond the names", mem, 100, True),
            ("growth of the time per entry <= 1.3", growth, 1.3, True),
        ]
        if term:
            rows.append(("a compare in a terminal <= 1.1 x", term / res["os2 compare"][0], 1.1, True))
        out += ["## Targets at %d entries" % large, "", "| target | measured | met |", "|---|---|---|"]
        for what, value, bound, at_most in rows:
            met = value <= bound if at_most else value >= bound
            out.append("| %s | %.2f | %s |" % (what, value, "yes" if met else "no"))
        out += ["", "mtree's own create costs about 1.7 x the floor; being twice as fast as it needs less than "
                "0.9 x the floor, below what one thread's reading of the tree costs. Only reading upcoming "
                "directories on other threads could meet that target.", ""]
    os.makedirs(os.path.join(HERE, "results"), exist_ok=True)
    path = os.path.join(HERE, "results", "results-%s.md" % datetime.datetime.now().strftime("%Y-%m-%d-%H%M"))
    open(path, "w").write("\n".join(out))
    print("\n".join(out))
    print("written to", path, file=sys.stderr)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
