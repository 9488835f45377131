#!/usr/bin/env python3
"""Both executables in a real terminal (tmux, 80 x 25 unless a scenario says
otherwise): what a person sees.

Usage: terminal_test.py EXECUTABLE SCENARIO
       terminal_test.py --list      the scenario names, one a line
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata

ANSI_TO_DOS = [0, 4, 2, 6, 1, 5, 3, 7]  # ANSI colour order to the DOS palette
LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, YELLOW, WHITE = 10, 11, 12, 14, 15


def display_width(text):
    return sum(2 if unicodedata.east_asian_width(ch) in "WF" else 1 for ch in text)


class Pane:
    """One tmux server of its own, one window (80 x 25 unless told) running sh."""

    opened = 0

    def __init__(self, cwd, env, cols=80, rows=25):
        Pane.opened += 1  # a server of its own for each pane of a scenario too
        self.socket = "travo-test-%d-%d" % (os.getpid(), Pane.opened)
        self.cols, self.rows = cols, rows
        full_env = dict(os.environ, **env, PS1="$ ", TERM="screen")
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-x", str(cols),
                        "-y", str(rows), "-c", cwd, "sh"], check=True, env=full_env)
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

    def record(self, path):
        """From now on, every byte the pane is sent is also written to path."""
        subprocess.run(["tmux", "-L", self.socket, "pipe-pane", "-o", "cat >> '%s'" % path], check=True)

    def text(self):
        out = subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-p"], check=True,
                             capture_output=True, text=True).stdout
        rows = out.split("\n")[:self.rows]
        return [r + " " * (self.cols - display_width(r)) for r in rows] + [" " * self.cols] * (self.rows - len(rows))

    def escapes(self):
        return subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-p", "-e"], check=True,
                              capture_output=True, text=True).stdout

    def tty(self):
        return subprocess.run(["tmux", "-L", self.socket, "display-message", "-p", "#{pane_tty}"], check=True,
                              capture_output=True, text=True).stdout.strip()

    def modes(self, form="-g"):
        """The terminal's settings as stty reports them."""
        return subprocess.run(["stty", "-F", self.tty(), form], check=True, capture_output=True,
                              text=True).stdout.strip()

    def prompt_row(self):
        """Index of the last row holding the shell's prompt, or None."""
        rows = [i for i, r in enumerate(self.text()) if r.rstrip() in ("$", "#")]
        return rows[-1] if rows else None

    def colours(self):
        """Foreground colour of every cell, in the DOS palette (7 where default)."""
        grid = []
        for line in self.escapes().split("\n")[:25]:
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

    def pane(self, pager="cat", cols=80, rows=25):
        return Pane(self.path("c"), {"TRAVO_DRIVES": self.drives, "PAGER": pager}, cols, rows)

    def start(self, pane, *args, prefix=""):
        """Runs the executable from the pane's shell; `prefix` goes before it (an environment, `env -u`)."""
        if os.path.exists(self.status_file):
            os.remove(self.status_file)
        quoted = " ".join("'%s'" % a for a in args)
        pane.type("clear; %s%s %s; echo $? > %s" % (prefix, self.exe, quoted, self.status_file))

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


def changed_tree(s):
    """A tree, its master file, and one file changed since."""
    small_tree(s)
    check(s.run_quietly("/MX", "C:\\DATA", "D:\\DATA.MST") == 3, "create failed")
    s.write("c/data/readme.txt", "hello, world\n")


def compare_rows(s):
    """The box rows 5 to 19 after a batch compare of the changed tree."""
    return [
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


def compare_box(s):
    changed_tree(s)
    pane = s.pane()
    try:
        s.start(pane, "/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT")
        check(s.wait_status(pane) == 2, "compare status")
        pane.wait_for(lambda: pane.text()[22][:2] in ("$ ", "# "), "the prompt")
        t, c = pane.text(), pane.colours()
        for i, line in enumerate(compare_rows(s)):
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
        pane.key("Space")
        check(s.wait_status(pane) == 0, "help status")
        t = pane.text()
        check(any("To compare master file with search path" in r for r in t), "page 2", pane)
        check(not any("Hit any key" in r for r in t), "page 1 cleared", pane)
    finally:
        pane.close()


def break_at_help_key(s):
    """Ctrl-C at the first help page's key wait is a break, not the key: the run ends with status 1 and the
    break's line, without the second page, the terminal as it was."""
    pane = s.pane()
    try:
        before = pane.modes()
        s.start(pane, "?")
        pane.wait_text("Hit any key to continue...")
        pane.wait_for(lambda: "-icanon" in pane.modes("-a").split(), "the raw key wait")
        pane.key("C-c")
        check(s.wait_status(pane) == 1, "status %r" % s.status(), pane)
        t = pane.text()
        check(not any("To compare master file" in r for r in t), "page 2 shown", pane)
        check(any(r.rstrip() == "%s: INTERRUPT - Program aborted." % os.path.basename(s.exe) for r in t),
              "the break's line", pane)
        check(pane.modes() == before, "terminal modes changed", pane)
    finally:
        pane.close()


def break_at_changes_key(s):
    """Ctrl-C at "Compare completed, hit a key for changes." is a break, not the key: no pager, status 1, the
    break's message, the working files gone."""
    changed_tree(s)
    pager = marking_pager(s)
    pane = s.pane(pager=pager)
    try:
        before = pane.modes()
        s.start(pane, "/SDTAW", "C:\\DATA", "D:\\DATA.MST", "/N")
        pane.wait_text("=> Compare completed, hit a key for changes.")
        pane.wait_for(lambda: "-icanon" in pane.modes("-a").split(), "the raw key wait")
        pane.key("C-c")
        check(s.wait_status(pane) == 1, "status %r" % s.status(), pane)
        pane.wait_for(lambda: pane.prompt_row() is not None, "the prompt")
        t = pane.text()
        check(t[14] == box_row("\u2551 => INTERRUPT - Program aborted.                \u2551"), "alert: %r" % t[14], pane)
        check(not os.path.exists(pager + ".ran"), "the pager ran", pane)
        check(os.listdir(s.path("r")) == [], "working files left: %r" % os.listdir(s.path("r")))
        check(pane.modes() == before, "terminal modes changed", pane)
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


def pager_that_cannot_start(s):
    """A pager that cannot be started is told on standard error below the screen, within the 80 columns."""
    changed_tree(s)
    pager = "/no/such/directory/holding/the/pager/the/user/named/in/PAGER"
    pane = s.pane(pager=pager)
    try:
        s.start(pane, "/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT")
        pane.wait_text("=> Compare completed, hit a key for changes.")
        pane.key("Space")
        check(s.wait_status(pane) == 2, "status %r" % s.status(), pane)
        pane.wait_for(lambda: pane.prompt_row() is not None, "the prompt")
        t = pane.text()
        name = os.path.basename(s.exe)
        rows = [i for i, r in enumerate(t) if r.startswith("%s: unable to start the pager" % name)]
        check(len(rows) == 1, "the pager's note once", pane)
        # Wrapped by the program, not by the terminal: the name whole on the next line, indented.
        check(t[rows[0] + 1].startswith("  %s: No such file" % pager), "the note's second line", pane)
    finally:
        pane.close()


def make_big_tree(root):
    """100 directories of 2,000 empty files, made once and shared by the scenarios that need a long run."""
    done = os.path.join(root, ".made")
    if os.path.exists(done):
        return
    shutil.rmtree(root, ignore_errors=True)
    for a in range(100):
        d = os.path.join(root, "BIG", "D%03d" % a)
        os.makedirs(d)
        for f in range(2000):
            os.close(os.open(os.path.join(d, "F%04d.TXT" % f), os.O_WRONLY | os.O_CREAT, 0o644))
    open(done, "w").close()


def big_tree(s):
    """The shared tree as drive T (only read by the runs); made here when no fixture made it."""
    root = os.environ.get("TRAVO_BIG_TREE") or s.path("big")
    make_big_tree(root)
    s.drives += ";T=%s" % root


def break_during_compare(s):
    big_tree(s)
    check(s.run_quietly("/MX", "T:\\BIG", "D:\\BIG.MST") == 3, "create failed")
    pane = s.pane()
    try:
        s.start(pane, "/SDTAWB", "T:\\BIG", "D:\\BIG.MST", "C:\\OUT.TXT")
        pane.wait_text("Comparing all subdirectories...", timeout=10)
        pane.key("C-c")
        check(s.wait_status(pane) == 1, "break status %r" % s.status(), pane)
        # Row 23 takes the break's line on standard error, the prompt row 24.
        pane.wait_for(lambda: pane.text()[23][:2] in ("$ ", "# "), "the prompt")
        t, c = pane.text(), pane.colours()
        check(t[14] == box_row("║ => INTERRUPT - Program aborted.                ║"), "alert: %r" % t[14], pane)
        check(c[14][19] == LIGHT_RED, "alert colour", pane)
        check("^C" not in "".join(t), "the break key is not echoed", pane)
        check(t[22].rstrip() == "%s: INTERRUPT - Program aborted." % os.path.basename(s.exe), "row 23: %r" % t[22],
              pane)
        check(os.listdir(s.path("r")) == [], "working files left: %r" % os.listdir(s.path("r")))
    finally:
        pane.close()


# Foreground and background colours; 39 and 49 are the terminal's own defaults.
COLOUR_CODES = (set(range(30, 39)) | set(range(40, 49)) | set(range(90, 98)) | set(range(100, 108)))


def sgr_codes(escaped):
    codes = set()
    for seq in re.findall(r"\x1b\[([0-9;:]*)m", escaped):
        codes |= {int(c) for c in re.split("[;:]", seq) if c}
    return codes


def no_colour(s):
    """NO_COLOR set: the same box without a colour sequence; set but empty: colours as usual."""
    changed_tree(s)
    for value, coloured in (("1", False), ("", True)):
        pane = s.pane()
        try:
            s.start(pane, "/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT", prefix="NO_COLOR=%s " % value)
            check(s.wait_status(pane) == 2, "compare status")
            pane.wait_for(lambda: pane.prompt_row() == 22, "the prompt at row 23")
            t = pane.text()
            for i, line in enumerate(compare_rows(s)):
                check(t[4 + i] == box_row(line), "NO_COLOR=%r row %d: %r" % (value, 5 + i, t[4 + i]), pane)
            found = sgr_codes(pane.escapes()) & COLOUR_CODES
            check(bool(found) == coloured, "NO_COLOR=%r: colour codes %r" % (value, sorted(found)), pane)
        finally:
            pane.close()


def terminfo_entry(name, cup):
    """A compiled terminfo entry with only cursor_address (None: without it)."""
    names = name.encode() + b"\0"
    table = b"" if cup is None else cup + b"\0"
    offsets = [0xFFFF] * 10 + [0 if cup is not None else 0xFFFF]
    entry = struct.pack("<6h", 0o432, len(names), 0, 0, len(offsets), len(table)) + names
    if len(entry) % 2:
        entry += b"\0"
    return entry + struct.pack("<%dH" % len(offsets), *offsets) + table


def dumb_terminal(s):
    """No cursor addressing: nothing drawn, no key wait, the modes untouched, the report still shown."""
    changed_tree(s)
    info = s.path("terminfo")
    for name, cup in (("glass", None), ("vt52ish", b"\x1bY%p1%' '%+%c%p2%' '%+%c")):
        os.makedirs(os.path.join(info, name[0]), exist_ok=True)
        with open(os.path.join(info, name[0], name), "wb") as f:
            f.write(terminfo_entry(name, cup))
    cases = [("TERM=dumb ", "dumb"), ("env -u TERM ", "unset"), ("TERM= ", "empty"),
             ("TERMINFO=%s TERM=glass " % info, "no cup"), ("TERMINFO=%s TERM=vt52ish " % info, "cup not ANSI")]
    pane = s.pane()
    try:
        before = pane.modes()
        for prefix, what in cases:
            s.start(pane, "/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT", prefix=prefix)
            check(s.wait_status(pane, timeout=10) == 2, "%s: compare status %r" % (what, s.status()), pane)
            t = pane.text()
            check(not any("║" in r for r in t), "%s: no box drawn" % what, pane)
            check(any("TRAVO compare summary :" in r for r in t), "%s: the report was shown" % what, pane)
            check(pane.modes() == before, "%s: terminal modes changed" % what, pane)
            s.start(pane, "?", prefix=prefix)
            check(s.wait_status(pane, timeout=10) == 0, "%s: help status without a key" % what, pane)
            check(any("To compare master file with search path" in r for r in pane.text()), "%s: page 2" % what, pane)
    finally:
        pane.close()


def window_sizes(s):
    """Smaller than 80 x 25 the mirror clips at the edges; larger it draws at the top left."""
    changed_tree(s)
    for cols, rows in ((60, 20), (80, 16), (120, 40)):
        pane = s.pane(cols=cols, rows=rows)
        try:
            s.start(pane, "/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT")
            check(s.wait_status(pane) == 2, "%dx%d: compare status" % (cols, rows))
            # Below 23 rows the prompt's row lies beyond the window: the shell's
            # line comes below the part shown, one row further up.
            shift = 1 if rows < 23 else 0
            prompt = rows - 1 if shift else 22
            pane.wait_for(lambda: pane.prompt_row() == prompt, "%dx%d: the prompt" % (cols, rows))
            t = pane.text()
            expected = [" " * cols] * 25
            for i, line in enumerate(compare_rows(s)):
                expected[4 + i] = (box_row(line) + " " * 40)[:cols]
            for r in range(1, min(rows + shift, 23)):
                if r - shift < 1:
                    continue
                check(t[r - 1 - shift] == expected[r - 1], "%dx%d: row %d: %r" % (cols, rows, r, t[r - 1 - shift]),
                      pane)
        finally:
            pane.close()


def resize_during_key_wait(s):
    """A window made larger while the compare waits for its key shows what its edges cut off before."""
    changed_tree(s)
    pane = s.pane(cols=60, rows=20)
    try:
        s.start(pane, "/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT")
        pane.wait_text("=> Compare completed, hit a key for")
        subprocess.run(["tmux", "-L", pane.socket, "resize-window", "-x", "80", "-y", "25"], check=True)
        pane.cols, pane.rows = 80, 25
        rows = compare_rows(s)
        rows[10] = "║ => Compare completed, hit a key for changes.   ║"
        pane.wait_for(lambda: all(pane.text()[4 + i] == box_row(line) for i, line in enumerate(rows)),
                      "the whole box at 80 x 25")
        pane.key("Space")
        check(s.wait_status(pane) == 2, "compare status")
    finally:
        pane.close()


def cjk_path(s):
    """Wide characters take two columns on the screen as on the terminal: the frame stays whole."""
    # The DOS build holds only 8.3 names: there the long path is made of short ones.
    rel = "\\".join(["数据"] * 7) if s.dos else "数据目录" * 4
    s.write("c/%s/a.txt" % rel.replace("\\", "/"), "a\n")
    pane = s.pane()
    try:
        s.start(pane, "/MX", "C:\\" + rel, "D:\\CJK.MST")
        check(s.wait_status(pane) == 3, "create status")
        pane.wait_for(lambda: pane.prompt_row() == 22, "the prompt")
        t = pane.text()
        # 32 columns; a wide character that would cross the edge leaves a blank in its first half.
        field, used = "", 0
        for ch in "C:\\" + rel + "\\":
            if used + display_width(ch) > 32:
                break
            field, used = field + ch, used + display_width(ch)
        field += " " * (32 - used)
        check(t[10].rstrip() == box_row("║ Search path : " + field + " ║").rstrip(), "path: %r" % t[10], pane)
        for r in range(5, 20):
            row = t[r - 1]
            check(display_width(row) == 80, "row %d is %d columns" % (r, display_width(row)), pane)
            bar = row.rindex("╗" if r == 5 else "╝" if r == 19 else "║")
            check(display_width(row[:bar + 1]) == 64, "row %d: the right bar at column %d" %
                  (r, display_width(row[:bar + 1])), pane)
    finally:
        pane.close()


def background_job(s):
    """A job in the background never touches the terminal: it neither stops nor waits for a key."""
    changed_tree(s)
    pane = s.pane()
    try:
        pane.type("set -m; stty tostop; clear")  # job control, and a write from the background would stop it
        pane.wait_for(lambda: "tostop" in pane.modes("-a").split() and pane.prompt_row() == 0, "stty tostop")
        before = pane.modes()
        for args, expected in ((["/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"], 2), (["?"], 0)):
            if os.path.exists(s.status_file):
                os.remove(s.status_file)
            quoted = " ".join("'%s'" % a for a in args)
            pane.type("(%s %s >/dev/null 2>&1; echo $? > %s) &" % (s.exe, quoted, s.status_file))
            check(s.wait_status(pane, timeout=15) == expected, "%s in the background: status %r" %
                  (args[0], s.status()), pane)
            check(not any("Stopped" in r or "║" in r for r in pane.text()), "the job stopped or drew", pane)
            check(pane.modes() == before, "terminal modes changed", pane)
        pane.type("stty -tostop")
    finally:
        pane.close()


RUNNER = r"""
import subprocess, sys
child = subprocess.Popen(sys.argv[3:])
with open(sys.argv[2], "w") as f:
    f.write(str(child.pid))
status = child.wait()
with open(sys.argv[1], "w") as f:
    f.write(str(128 - status if status < 0 else status))
"""


def signals_during_help(s):
    """A signal that ends the process during the raw key wait leaves the terminal as it found it."""
    # A runner keeps the status: a shell gives up its command line when a child dies of SIGINT.
    runner, pid_file = s.path("runner.py"), s.path("pid")
    with open(runner, "w") as f:
        f.write(RUNNER)
    pane = s.pane()
    try:
        before = pane.modes()
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGALRM):
            for f in (s.status_file, pid_file):
                if os.path.exists(f):
                    os.remove(f)
            pane.type("clear; %s %s %s %s %s '?'" % (sys.executable, runner, s.status_file, pid_file, s.exe))
            pane.wait_text("Hit any key to continue...")
            pane.wait_for(lambda: "-icanon" in pane.modes("-a").split(), "the raw key wait")
            with open(pid_file) as f:
                os.kill(int(f.read()), sig)
            # A break (SIGINT, SIGTERM, SIGHUP) ends the help as it ends a run.
            breaks = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
            want = 1 if sig in breaks else 128 + sig
            check(s.wait_status(pane) == want, "%s: status %r" % (sig.name, s.status()), pane)
            after = pane.modes("-a").split()
            check(pane.modes() == before, "%s left the terminal changed: %s" %
                  (sig.name, [f for f in after if f in ("-echo", "-icanon", "-isig", "-iexten", "-ixon", "-icrnl")]),
                  pane)
    finally:
        pane.close()


MOCK_PAGER = r"""
import sys, termios, time
tty = open("/dev/tty", "rb+", buffering=0)
data = b""
while b"Hit any key to continue" not in data:
    chunk = sys.stdin.buffer.read1(4096)
    if not chunk:
        break
    data += chunk
time.sleep(0.5)  # the other side is in its key wait by now
mine = termios.tcgetattr(tty.fileno())
mine[0] |= termios.IXANY  # a setting of the pager's own
termios.tcsetattr(tty.fileno(), termios.TCSANOW, mine)
open(sys.argv[1] + ".ready", "w").close()
sys.stdin.buffer.read()
now = termios.tcgetattr(tty.fileno())
with open(sys.argv[1], "w") as f:
    f.write("kept" if now == mine else "overwritten: %r != %r" % (now, mine))
"""


def pager_keeps_its_modes(s):
    """Run into a pager that takes the terminal itself: the program does not put its own modes back over the
    pager's, neither after the key wait nor at its end."""
    mock = s.path("mock_pager.py")
    with open(mock, "w") as f:
        f.write(MOCK_PAGER)
    verdict = s.path("verdict")
    pane = s.pane()
    try:
        before = pane.modes()
        pane.type("clear; %s '?' | %s %s %s; echo $? > %s" % (s.exe, sys.executable, mock, verdict, s.status_file))
        # The pager's own settings are put back below, as a pager does at its end.
        pane.wait_for(lambda: os.path.exists(verdict + ".ready"), "the pager's own modes")
        pane.key("Space")
        check(s.wait_status(pane) == 0, "pipeline status")
        with open(verdict) as f:
            result = f.read()
        check(result == "kept", "the pager's modes were " + result, pane)
        subprocess.run(["stty", "-F", pane.tty(), before], check=True)
    finally:
        pane.close()


def report_then_prompt(s):
    """After the report of an interactive compare, the shell's prompt comes below its last line, whether the
    report was paged or typed."""
    small_tree(s)
    check(s.run_quietly("/MX", "C:\\DATA", "D:\\DATA.MST") == 3, "create failed")
    for extras in (40, 300):  # paged up to 10,240 bytes, typed beyond
        shutil.rmtree(s.path("c/data/new"), ignore_errors=True)
        for i in range(extras):
            s.write("c/data/new/N%04d.TXT" % i, "")
        pane = s.pane()
        try:
            s.start(pane, "/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT")
            pane.wait_text("=> Compare completed, hit a key for changes.")
            pane.key("Space")
            check(s.wait_status(pane) == 2, "compare status")
            pane.wait_for(lambda: pane.prompt_row() is not None, "the prompt")
            with open(s.path("c/OUT.TXT"), newline="") as f:
                lines = [l for l in f.read().split("\r\n") if l.strip()]
            t = pane.text()
            last = max(i for i, r in enumerate(t) if r.rstrip() == lines[-1].rstrip())
            prompt = pane.prompt_row()
            check(prompt > last, "%d extras: the prompt at row %d, the report's last line at row %d" %
                  (extras, prompt + 1, last + 1), pane)
            check(all(not r.strip() for r in t[last + 1:prompt]), "%d extras: rows between" % extras, pane)
            check(t[last - 1].rstrip() == lines[-2].rstrip(), "%d extras: the line before the last" % extras, pane)
        finally:
            pane.close()


MARKING_PAGER = """#!/bin/sh
touch "$0.ran"
echo "a pager's own line"
cat "$@"
"""


def marking_pager(s):
    """A pager that leaves a mark when it runs and writes a line of its own."""
    path = s.path("pager")
    with open(path, "w") as f:
        f.write(MARKING_PAGER)
    os.chmod(path, 0o755)
    return path


def paging_without_a_terminal(s):
    """Standard output into a file or a pipe: the box and the key wait are on the terminal, the report is typed
    into the output as it stands, and the pager never runs."""
    changed_tree(s)
    pager = marking_pager(s)
    args = " ".join("'%s'" % a for a in ("/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"))
    captured = s.path("captured")
    run = "%s %s" % (s.exe, args)
    lines = {"a file": "%s > %s; echo $? > %s" % (run, captured, s.status_file),
             "a pipe": "{ %s; echo $? > %s; } | cat > %s" % (run, s.status_file, captured)}
    for how, line in lines.items():
        for f in (captured, s.status_file):
            if os.path.exists(f):
                os.remove(f)
        pane = s.pane(pager=pager)
        try:
            pane.type("clear; " + line)
            pane.wait_text("=> Compare completed, hit a key for changes.")
            pane.key("Space")
            check(s.wait_status(pane) == 2, "%s: compare status" % how, pane)
            pane.wait_for(lambda: pane.prompt_row() is not None, "the prompt")
            with open(s.path("c/OUT.TXT"), "rb") as f:
                report = f.read()
            with open(captured, "rb") as f:
                got = f.read()
            check(got == report, "%s: the output holds %r" % (how, got[:200]), pane)
            check(not os.path.exists(pager + ".ran"), "%s: the pager ran" % how, pane)
        finally:
            pane.close()


def background_pager(s):
    """A compare in the background writing to the terminal: no key wait, no pager (it would stop the job on the
    terminal); the report is typed, and the job ends by itself."""
    changed_tree(s)
    pager = marking_pager(s)
    pane = s.pane(pager=pager)
    try:
        pane.type("set -m; stty -tostop; clear")
        pane.wait_for(lambda: pane.prompt_row() == 0, "the prompt")
        before = pane.modes()
        quoted = " ".join("'%s'" % a for a in ("/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"))
        pane.type("(%s %s; echo $? > %s) &" % (s.exe, quoted, s.status_file))
        check(s.wait_status(pane, timeout=15) == 2, "status %r" % s.status(), pane)
        pane.wait_text("TRAVO compare summary :")
        check(not any("Stopped" in r or "\u2551" in r for r in pane.text()), "the job stopped or drew", pane)
        check(not os.path.exists(pager + ".ran"), "the pager ran", pane)
        check(pane.modes() == before, "terminal modes changed", pane)
    finally:
        pane.close()


def failure_in_a_terminal(s):
    """A failure shows its message in the box and, once the screen is put back, on standard error below it,
    above the prompt."""
    small_tree(s)
    pane = s.pane()
    try:
        s.start(pane, "/SDTAWB", "C:\\DATA", "D:\\NONE.MST", "C:\\OUT.TXT")
        check(s.wait_status(pane) == 1, "status")
        pane.wait_for(lambda: pane.prompt_row() is not None, "the prompt")
        t = pane.text()
        check(t[14] == box_row("\u2551 => ERROR - Unable to open master file.         \u2551"), "alert: %r" % t[14], pane)
        name = os.path.basename(s.exe)
        rows = [i for i, r in enumerate(t) if r.rstrip() == "%s: ERROR - Unable to open master file." % name]
        check(len(rows) == 1, "the message on standard error once", pane)
        check(18 < rows[0] < pane.prompt_row(), "the message below the box and above the prompt", pane)
    finally:
        pane.close()


SCENARIOS = {f.__name__: f for f in (compare_box, create_box, help_pages, break_at_help_key, break_at_changes_key,
                                     interactive_end, pager_that_cannot_start, break_during_compare,
                                     no_colour, dumb_terminal, window_sizes, resize_during_key_wait, cjk_path,
                                     background_job,
                                     signals_during_help, pager_keeps_its_modes, report_then_prompt,
                                     paging_without_a_terminal, background_pager, failure_in_a_terminal)}

if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print("\n".join(SCENARIOS))
        sys.exit(0)
    if sys.argv[1:2] == ["--make-big-tree"]:
        make_big_tree(sys.argv[2])
        sys.exit(0)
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
