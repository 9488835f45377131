#!/usr/bin/env python3
"""Reads a travo --json file with Python's json module, line by line, and
checks its shape: every line one object, keys in the fixed order, known kinds,
a last line with the summary. Prints each record as KIND TYPE PATH-AS-HEX, the
path's bytes as os.fsencode gives them back, then the summary's status.
Exits 1 with the reason on the first line that does not hold.

Usage: check_json_lines.py FILE
"""
import json
import os
import sys

KINDS = {"mismatched", "missing", "extra", "removed", "kept", "unable", "would_remove", "unreadable"}
ORDER = ["kind", "type", "path", "master", "actual", "reason"]
SUMMARY = ["items", "matches", "mismatched", "missing", "extra", "removed", "unreadable", "status"]


def fail(number, line, why):
    print("line %d: %s: %r" % (number, why, line))
    sys.exit(1)


def check_facts(number, line, facts, directory):
    keys = list(facts)
    want = ["date", "mode"] if directory else ["size", "date", "mode"]
    if keys != want:
        fail(number, line, "facts keys %s, not %s" % (keys, want))
    if len(facts["mode"]) != 4 or any(c not in "-ASHR" for c in facts["mode"]):
        fail(number, line, "mode")
    if len(facts["date"]) != 19 or facts["date"][10] != "T":
        fail(number, line, "date")


def main():
    with open(sys.argv[1], "rb") as f:
        lines = f.read().split(b"\n")
    if lines[-1] != b"":
        fail(len(lines), lines[-1], "no line feed at the end")
    lines = lines[:-1]
    if not lines:
        fail(0, b"", "no lines")
    for number, raw in enumerate(lines[:-1], 1):
        obj = json.loads(raw.decode("utf-8"), object_pairs_hook=lambda pairs: dict(pairs))
        keys = list(obj)
        if keys != [k for k in ORDER if k in obj] or keys[:3] != ORDER[:3]:
            fail(number, raw, "keys out of order: %s" % keys)
        if obj["kind"] not in KINDS:
            fail(number, raw, "kind")
        if obj["type"] not in ("file", "dir"):
            fail(number, raw, "type")
        for side in ("master", "actual"):
            if side in obj:
                check_facts(number, raw, obj[side], obj["type"] == "dir")
        print(obj["kind"], obj["type"], os.fsencode(obj["path"]).hex())
    last = json.loads(lines[-1].decode("utf-8"))
    if list(last) != ["summary"] or list(last["summary"]) != SUMMARY:
        fail(len(lines), lines[-1], "not the summary")
    print("status", last["summary"]["status"])


main()
