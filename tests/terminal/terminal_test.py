#!/usr/bin/env python3
"""Both executables in a real 80 x 25 terminal (tmux): what a person sees.

Usage: terminal_test.py EXECUTABLE SCENARIO
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ANSI_TO_DOS = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour order to the DOS palette
LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, YELLOW, WHITE = 10, 11, 12, 14, 15


class Pane:
    """One tmux server of its own, one 80 x 25 window running sh."""

    def __init__(self, cwd, env):
        self.socket = "travo-test-%d" % os.getpid()
        full_env = dict(os.environ, **env, PS1="$ ", TERM="screen")
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                        "-c", cwd, "sh"], check=True, env=full_env)
        subprocess.run(["tmux", "-L", self.socket, "set-option", "-g", "status", "off"], check=True)
        for k, v in env.items():
            subprocess.run(["tmux", "-L", self.socket, "set-environment", k, v], check=True)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)

    def type(self, text):
        subprocess.run(["tmux", "-L", self.socket, "send-keys", "-l", text], check=True)
        subprocess.run(["tmux", "-L", self.socket, "send-keys", "Enter"], check=True)

    def key(self, name):
        subprocess.run(["tmux", "-L", self.socket, "send-keys", name], check=True)

    def text(self):
        out = subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-p"], check=True,
                             capture_output=True, text=True).stdout
        rows = out.split("\n")[:25]
        return [r.ljust(80) for r in rows] + [" " * 80] * (25 - len(rows))

    def colours(self):
        """Foreground colour of every cell, in the DOS palette (7 where default)."""
        out = subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-p", "-e"], check=True,
                             capture_output=True, text=True).stdout
        grid = []
        for line in out.split("\n")[:25]:
            row, fg = [], 7
            for part in re.split(r"(\x1b\[[0-9;]*m)", line):
                if part.startswith("\x1b["):
                    codes = [int(c) if c else 0 for c in part[2:-1].split(";")]
                    for c in codes:
                        if c in (0, 39):
                            fg = 7
                        elif 30 <= c <= 37:
                            fg = ANSI_TO_DOS[c - 30]
                        elif 90 <= c <= 97:
                            fg = ANSI_TO_DOS[c - 90] + 8
                else:
                    row.extend([fg] * len(part))
            grid.append(row + [7] * (80 - len(row)))
        return grid

    def wait_for(self, predicate, what, timeout=20.0):
        end = time.time() + timeout
        while time.time() < end:
            if predicate():
                return
            time.sleep(0.02)
        raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, "\n".join(self.text())))

    def wait_text(self, text, timeout=20.0):
        self.wait_for(lambda: any(text in r for r in self.text()), repr(text), timeout)


class Scenario:
    def __init__(self, exe):
        self.exe = exe
        self.dos = exe.endswith("dos")
        self.tag = "(DOS) " if self.dos else "(OS/2)"
        self.work = tempfile.mkdtemp(prefix="travo-term-")
        for d in ("c", "d", "r"):
            os.mkdir(os.path.join(self.work, d))
        self.drives = "C=%s/c;D=%s/d;R=%s/r|RAMKO" % ((self.work,) * 3)
        self.status_file = os.path.join(self.work, "status")

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.work, rel)

    def write(self, rel, content):
        os.makedirs(os.path.dirname(self.path(rel)), exist_ok=True)
        with open(self.path(rel), "w") as f:
            f.write(content)

    def run_quietly(self, *args):
        """A run without a terminal, as in a batch file."""
        env = dict(os.environ, TRAVO_DRIVES=self.drives)
        return subprocess.run([self.exe, *args], cwd=self.path("c"), env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, start_new_session=True).returncode

    def pane(self, pager="cat"):
        return Pane(self.path("c"), {"TRAVO_DRIVES": self.drives, "PAGER": pager})

    def start(self, pane, *args):
        quoted = " ".join("'%s'" % a for a in args)
        pane.type("clear; %s %s; echo $? > %s" % (self.exe, quoted, self.status_file))

    def status(self):
        try:
            with open(self.status_file) as f:
                text = f.read().strip()
                return int(text) if text else None
        except FileNotFoundError:
            return None

    def wait_status(self, pane, timeout=30.0):
        pane.wait_for(lambda: self.status() is not None, "the exit status", timeout)
        return self.status()


def check(cond, message, pane=None):
    if not cond:
        screen = "\n".join(pane.text()) if pane else ""
        raise AssertionError(message + ("\n" + screen if screen else ""))


def box_row(text):
    return " " * 14 + text + " " * 16


def small_tree(s):
    s.write("c/data/readme.txt", "hello\n")
    s.write("c/data/src/main.c", "int main(void) { return 0; }\n")
    s.write("c/data/src/util.h", "/* util */\n")


def compare_box(s):
    small_tree(s)
    check(s.run_quietly("/MX", "C:\\DATA", "D:\\DATA.MST") == 3, "create failed")
    s.write("c/data/readme.txt", "hello, world\n")
    pane = s.pane()
    try:
        s.start(pane, "/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT")
        check(s.wait_status(pane) == 2, "compare status")
        pane.wait_for(lambda: pane.text()[22][:2] in ("$ ", "# "), "the prompt")
        t, c = pane.text(), pane.colours()
        expected = [
            "╔" + "═" * 48 + "╗",
            "║               TRAVO V5.20 %s               ║" % s.tag,
            "║      Directory tree snapshot and compare       ║",
            "║             Enter TRAVO ? for help             ║",
            "║" + " " * 48 + "║",
            "║ Options : Compare size date time mode          ║",
            "║ Search path : " + "C:\\DATA\\".ljust(32) + " ║",
            "║ Master file : " + "D:\\DATA.MST".ljust(32) + " ║",
            "║" + " Output file : C:\\OUT.TXT".ljust(48) + "║",
            "║" + " " * 48 + "║",
            "║ => Compare completed, changes found.           ║",
            "║" + " " * 48 + "║",
            "║        Items :   4      Matches :   3          ║",
            "║ Missing :   0  Miscompares :   1  Extras :   0 ║",
            "╚" + "═" * 48 + "╝",
        ]
        for i, line in enumerate(expected):
            check(t[4 + i] == box_row(line), "row %d: %r" % (5 + i, t[4 + i]), pane)
        col = lambda x, y: c[y - 1][x - 1]
        check(all(col(x, 5) == LIGHT_CYAN for x in range(15, 65)), "frame colour")
        check(col(27, 10) == YELLOW, "mode colour")
        check(col(31, 11) == WHITE and col(31, 12) == WHITE and col(31, 13) == WHITE, "path colour")
        check(col(20, 15) == LIGHT_RED, "alert colour")
        check(col(24, 17) == LIGHT_CYAN, "label colour")
        check(col(34, 17) == LIGHT_GREEN and col(53, 17) == LIGHT_GREEN, "items and matches colour")
        check(col(29, 18) == LIGHT_GREEN, "a missing count never written stays light green")
        check(col(48, 18) == LIGHT_RED, "miscompares colour")
        check(t[22][:2] in ("$ ", "# "), "the prompt at row 23: %r" % t[22], pane)
    finally:
        pane.close()


def create_box(s):
    small_tree(s)
    pane = s.pane()
    try:
        s.start(pane, "/MX", "C:\\DATA", "D:\\DATA.MST", "/I", "*.C")
        check(s.wait_status(pane) == 3, "create status")
        t = pane.text()
        check(t[9] == box_row("║ Options : Create subtree master file           ║"), "mode: %r" % t[9], pane)
        check(t[12] == box_row("║ Include list(s) : YES   Exclude list(s) : NO   ║"), "answers: %r" % t[12], pane)
        check(t[14] == box_row("║ => Master file ready.                          ║"), "status: %r" % t[14], pane)
        items = 6  # the dots of both directories, src and main.c
        check(t[16] == box_row("║        Items :   %d                             ║" % items), "items: %r" % t[16], pane)
        check(t[17] == box_row("║" + " " * 48 + "║"), "row 18 empty: %r" % t[17], pane)
        check(pane.colours()[12][34] == WHITE, "answer colour")
    finally:
        pane.close()


def help_pages(s):
    pane = s.pane()
    try:
        s.start(pane, "?")
        pane.wait_text("Hit any key to continue...")
        t = pane.text()
        check(t[1].startswith("    Help for TRAVO Version 5.20 %s " % s.tag), "title: %r" % t[1], pane)
        check(not any("╔" in r for r in t), "no box", pane)
        time.sleep(0.3)
        check(s.status() is None, "the first page waits for a key", pane)
        pane.key("C-c")  # the read is raw: the break is the key
        check(s.wait_status(pane) == 0, "help status")
        t = pane.text()
        check(any("To compare master file with search path" in r for r in t), "page 2", pane)
        check(not any("Hit any key" in r for r in t), "page 1 cleared", pane)
    finally:
        pane.close()


def interactive_end(s):
    small_tree(s)
    check(s.run_quietly("/MX", "C:\\DATA", "D:\\DATA.MST") == 3, "create failed")
    s.write("c/data/new.txt", "new\n")
    pane = s.pane()
    try:
        s.start(pane, "/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT")
        pane.wait_text("=> Compare completed, hit a key for changes.")
        check(pane.colours()[14][19] == LIGHT_RED, "alert colour", pane)
        time.sleep(0.3)
        check(s.status() is None, "waits for the key", pane)
        pane.key("Space")
        check(s.wait_status(pane) == 2, "compare status")
        t = pane.text()
        check(not any("╔" in r for r in t), "the screen was cleared for the report", pane)
        check(any("TRAVO compare summary :" in r for r in t), "the report was shown", pane)
        check(any(r.startswith("Extra File :           C:\\DATA\\") for r in t), "extra record", pane)
    finally:
        pane.close()


def break_during_compare(s):
    root = s.path("c/big")
    for a in range(100):
        d = os.path.join(root, "D%03d" % a)
        os.makedirs(d)
        for f in range(2000):
            open(os.path.join(d, "F%04d.TXT" % f), "w").close()
    check(s.run_quietly("/MX", "C:\\BIG", "D:\\BIG.MST") == 3, "create failed")
    pane = s.pane()
    try:
        s.start(pane, "/SDTAWB", "C:\\BIG", "D:\\BIG.MST", "C:\\OUT.TXT")
        pane.wait_text("Creating file list...", timeout=10)
        pane.key("C-c")
        check(s.wait_status(pane) == 1, "break status %r" % s.status(), pane)
        pane.wait_for(lambda: pane.text()[22][:2] in ("$ ", "# "), "the prompt")
        t, c = pane.text(), pane.colours()
        check(t[14] == box_row("║ => INTERRUPT - Program aborted.                ║"), "alert: %r" % t[14], pane)
        check(c[14][19] == LIGHT_RED, "alert colour", pane)
        check("^C" not in "".join(t), "the break key is not echoed", pane)
        check(t[22][:2] in ("$ ", "# "), "prompt at row 23", pane)
        check(os.listdir(s.path("r")) == [], "working files left: %r" % os.listdir(s.path("r")))
    finally:
        pane.close()


SCENARIOS = {f.__name__: f for f in (compare_box, create_box, help_pages, interactive_end, break_during_compare)}

if __name__ == "__main__":
    if not shutil.which("tmux"):
        print("tmux is not installed: skipped")
        sys.exit(77)
    exe, name = sys.argv[1], sys.argv[2]
    scenario = Scenario(exe)
    try:
        SCENARIOS[name](scenario)
    finally:
        scenario.close()
    print("ok", name)
