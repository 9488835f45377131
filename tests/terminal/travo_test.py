#!/usr/bin/env python3
"""travo in a real terminal (tmux): the progress line on standard error, only
where standard error is the terminal, cut to the window and cleared at the
end; --screen shows the status box of the faithful builds.

Usage: travo_test.py TRAVO SCENARIO
       travo_test.py --list      the scenario names, one a line
"""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

found = importlib.util.spec_from_file_location("terminal_test", os.path.join(os.path.dirname(__file__),
                                                                            "terminal_test.py"))
terminal = importlib.util.module_from_spec(found)
found.loader.exec_module(terminal)
Pane, check, make_big_tree = terminal.Pane, terminal.check, terminal.make_big_tree


class Run:
    def __init__(self, exe):
        self.exe = exe
        self.work = tempfile.mkdtemp(prefix="travo-linux-term-")
        self.big = os.environ.get("TRAVO_BIG_TREE") or os.path.join(self.work, "big")
        make_big_tree(self.big)
        self.tree = os.path.join(self.big, "BIG")
        self.status_file = os.path.join(self.work, "status")

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.work, rel)

    def start(self, pane, command):
        if os.path.exists(self.status_file):
            os.remove(self.status_file)
        pane.type("clear; %s; echo $? > %s" % (command, self.status_file))

    def wait_status(self, pane):
        def status():
            try:
                with open(self.status_file) as f:
                    text = f.read().strip()
                    return int(text) if text else None
            except FileNotFoundError:
                return None
        pane.wait_for(lambda: status() is not None, "the exit status", 120)
        return status()


def progress_line(r):
    """A narrow window: one line that fits it, drawn while the walk runs, gone at the end."""
    pane = Pane(r.work, {}, cols=50, rows=10)
    try:
        r.start(pane, "'%s' create '%s' -o '%s'" % (r.exe, r.tree, r.path("big.mst")))
        pane.wait_for(lambda: any("entries" in row for row in pane.text()), "the progress line", 60)
        rows = [row for row in pane.text() if "entries" in row]
        check(len(rows) == 1, "the progress line takes one row", pane)
        check(rows[0][49] == " ", "the progress line leaves the last column free", pane)
        check(r.wait_status(pane) == 0, "create succeeds", pane)
        check(not any("entries" in row for row in pane.text()), "the progress line is cleared at the end", pane)
        # A compare shows its changes too, and the report on standard output
        # never lands on the progress line.
        # A compare may end before a look at the screen sees its line: what
        # was sent to the terminal is recorded instead.
        os.makedirs(r.path("o"), exist_ok=True)
        sent = r.path("sent")
        pane.record(sent)
        r.start(pane, "'%s' compare '%s' -m '%s' --check=size" % (r.exe, r.tree, r.path("big.mst")))
        check(r.wait_status(pane) == 0, "compare of the unchanged tree", pane)
        pane.wait_for(lambda: "summary items=" in open(sent, errors="replace").read(), "the recording")
        check(re.search(r"\r[0-9]+ entries, [0-9]+ changes?", open(sent, errors="replace", newline="").read()),
              "the compare's progress line", pane)
        text = pane.text()
        check(not any("entries" in row for row in text), "no progress line left over", pane)
        check(any("summary items=" in row for row in text), "the report on the terminal", pane)
    finally:
        pane.close()


def progress_only_on_a_terminal(r):
    """Standard error a file, or --quiet: no progress line at all."""
    pane = Pane(r.work, {}, cols=80, rows=25)
    try:
        r.start(pane, "'%s' create '%s' -o '%s' --progress 2>'%s'" % (r.exe, r.tree, r.path("a.mst"),
                                                                      r.path("err")))
        check(r.wait_status(pane) == 0, "create succeeds", pane)
        with open(r.path("err"), "rb") as f:
            err = f.read()
        check(err == b"", "nothing on a standard error that is a file: %r" % err[:200])
        r.start(pane, "'%s' create -q '%s' -o '%s'" % (r.exe, r.tree, r.path("b.mst")))
        seen = []
        pane.wait_for(lambda: seen.append(any("entries" in row for row in pane.text())) or os.path.exists(
            r.status_file), "the end of a quiet run", 120)
        check(not any(seen), "no progress line with --quiet", pane)
    finally:
        pane.close()


def screen_option(r):
    """--screen: the status box while it runs, the prompt below it at the end."""
    pane = Pane(r.work, {}, cols=80, rows=25)
    try:
        small = r.path("small")
        os.makedirs(small)
        with open(os.path.join(small, "a.txt"), "w") as f:
            f.write("a\n")
        r.start(pane, "cd '%s' && '%s' create --screen" % (small, r.exe))
        check(r.wait_status(pane) == 0, "create --screen succeeds", pane)
        text = "\n".join(pane.text())
        check("Master file ready." in text, "the status box was shown", pane)
    finally:
        pane.close()


def completion(r):
    """bash completion: a name with a blank is one candidate, quoted as bash's
    own file completion quotes it; --check= and --format offer their words,
    never names."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "completion", "travo.bash")
    where = r.path("names")
    for d in ("My Documents", "My Music", "other", "sizable"):
        os.makedirs(os.path.join(where, d))
    pane = Pane(where, {}, cols=100, rows=20)
    try:
        pane.type("exec bash --norc --noprofile")
        pane.type("PS1='$ '; complete -r; source '%s'; clear" % script)
        pane.wait_for(lambda: pane.text()[0].startswith("$ ") and "source" not in pane.text()[0], "a clean prompt")

        def completed(typed, keys, then=""):
            subprocess.run(["tmux", "-L", pane.socket, "send-keys", "-l", typed], check=True)
            for key in keys:
                subprocess.run(["tmux", "-L", pane.socket, "send-keys", key], check=True)
                if then:
                    subprocess.run(["tmux", "-L", pane.socket, "send-keys", "-l", then], check=True)
                    then = ""
            marker = "#done"
            subprocess.run(["tmux", "-L", pane.socket, "send-keys", "-l", marker], check=True)
            pane.wait_for(lambda: any(marker in row for row in pane.text()), "the completed line")
            line = next(row for row in pane.text() if marker in row).rstrip()
            subprocess.run(["tmux", "-L", pane.socket, "send-keys", "C-u"], check=True)
            pane.wait_for(lambda: not any(marker in row for row in pane.text()), "the line cleared")
            return line[:line.index(marker)]

        got = completed("travo compare My", ["Tab", "Tab"], "D")
        check(got == "$ travo compare My\\ Documents/", "a name with a blank, whole and quoted: %r" % got, pane)
        got = completed("travo compare -m My\\ M", ["Tab"])
        check(got == "$ travo compare -m My\\ Music/", "a path argument, quoted: %r" % got, pane)
        got = completed("travo compare --check=si", ["Tab"])
        check(got == "$ travo compare --check=size", "--check= offers its words, not directories: %r" % got, pane)
        got = completed("travo compare --check=size,m", ["Tab"])
        check(got == "$ travo compare --check=size,mode", "the next word of the list: %r" % got, pane)
        got = completed("travo compare --format c", ["Tab"])
        check(got == "$ travo compare --format classic ", "--format offers its words: %r" % got, pane)
        got = completed("travo compare --check=type,co", ["Tab"])
        check(got == "$ travo compare --check=type,content", "content among the words: %r" % got, pane)
        got = completed("travo create --checksum=x", ["Tab"])
        check(got == "$ travo create --checksum=xxh128 ", "--checksum= offers the digests, a word whole: %r" % got, pane)
    finally:
        pane.close()


SCENARIOS = {f.__name__: f for f in (progress_line, progress_only_on_a_terminal, screen_option, completion)}

if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print("\n".join(SCENARIOS))
        sys.exit(0)
    if not shutil.which("tmux"):
        print("tmux is not installed: skipped")
        sys.exit(77)
    exe, name = sys.argv[1], sys.argv[2]
    run = Run(exe)
    try:
        SCENARIOS[name](run)
    finally:
        run.close()
    print("ok", name)
