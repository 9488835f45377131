#!/usr/bin/env python3
"""Reads a travo --json file with Python's json module, line by line, and
checks its shape: every line one object, keys in the fixed order, known kinds,
a first line that tells the run, an error line where the run failed, a last
line with the summary. Prints each record as KIND TYPE PATH-AS-HEX, the path's
bytes as os.fsencode gives them back, then "error" where there is one, then
the summary's status.
Exits 1 with the reason on the first line that does not hold.

Usage: check_json_lines.py FILE
"""
import json
import os
import sys

KINDS = {"mismatched", "missing", "extra", "removed", "kept", "unable", "would_remove", "unreadable"}
ORDER = ["kind", "type", "path", "master", "actual", "differs", "reason"]
REASONS = {"older_than_the_master_file", "in_use_by_another_run", "the_master_file", "the_report",
           "the_runs_standard_output_or_error", "claimed_by_two_spellings", "too_deep_for_the_master_file"}
# What travo's own form records of an entry, after the fields above.
PROPS = ["entry_type", "permissions", "octal", "uid", "user", "gid", "group", "mtime", "link", "sha256", "xxh128",
         "digest"]
PROPS_OPTIONAL = {"user", "group", "link", "sha256", "xxh128", "digest"}
CHECKS = ["type", "mode", "owner", "group", "size", "time", "link", "content"]
SUMMARY = ["items", "matches", "mismatched", "missing", "extra", "removed", "unreadable", "left_out", "refused",
           "zone_hint_hours", "seconds", "status"]
SUMMARY_OPTIONAL = {"refused", "zone_hint_hours"}
# A compare names its tree; a diff, which reads none, its later master file.
RUN = ["program", "version", "started", "dir", "master", "new_master", "check", "dir_dates", "dots", "remove_extras",
       "dry_run", "force", "max_remove", "threads"]
RUN_OPTIONAL = {"max_remove", "dir", "new_master"}


def in_order(keys, order, optional):
    return keys == [k for k in order if k in keys] and all(k in keys for k in order if k not in optional)


def fail(number, line, why):
    print("line %d: %s: %r" % (number, why, line))
    sys.exit(1)


def check_facts(number, line, facts, directory):
    keys = list(facts)
    # A date that names no moment is given as read, or said to lie outside
    # what a master file holds, under a key of its own.
    date = next((k for k in ("date_as_read", "date_out_of_range") if k in facts), "date")
    want = [date, "mode"] if directory else ["size", date, "mode"]
    if "entry_type" in keys:
        props = keys[len(want):]
        keys = keys[:len(want)]
        if not in_order(props, PROPS, PROPS_OPTIONAL):
            fail(number, line, "property keys %s" % props)
        if len(facts["permissions"]) != 9 or len(facts["octal"]) != 4 or any(c not in "01234567" for c in facts["octal"]):
            fail(number, line, "permissions")
        if not facts["mtime"].endswith("Z") or facts["mtime"][-11] != ".":
            fail(number, line, "mtime")
    if keys != want:
        fail(number, line, "facts keys %s, not %s" % (keys, want))
    if len(facts["mode"]) != 4 or any(c not in "-ASHR" for c in facts["mode"]):
        fail(number, line, "mode")
    if date == "date" and (len(facts["date"]) != 19 or facts["date"][10] != "T"):
        fail(number, line, "date")
    if date == "date_as_read" and (len(facts[date]) != 13 or not facts[date].replace(" ", "").isdigit()):
        fail(number, line, "date_as_read")
    if date == "date_out_of_range" and facts[date] not in ("before 1980", "after 2107"):
        fail(number, line, "date_out_of_range")


def main():
    with open(sys.argv[1], "rb") as f:
        lines = f.read().split(b"\n")
    if lines[-1] != b"":
        fail(len(lines), lines[-1], "no line feed at the end")
    lines = lines[:-1]
    if len(lines) < 2:
        fail(0, b"", "no run line and summary")
    run = json.loads(lines[0].decode("utf-8"))
    if list(run) != ["run"] or not in_order(list(run["run"]), RUN, RUN_OPTIONAL):
        fail(1, lines[0], "not the run line")
    if ("dir" in run["run"]) == ("new_master" in run["run"]):
        fail(1, lines[0], "neither a compare's run line nor a diff's")
    paths = [run["run"][k] for k in ("dir", "master", "new_master") if k in run["run"]]
    if not all(p.startswith("/") for p in paths):
        fail(1, lines[0], "paths not absolute")
    body = lines[1:-1]
    error = None
    if body and body[-1].startswith(b'{"error":'):
        error = json.loads(body[-1].decode("utf-8"))
        if list(error) != ["error"] or list(error["error"]) != ["message", "status"]:
            fail(len(lines) - 1, body[-1], "not the error line")
        body = body[:-1]
    for number, raw in enumerate(body, 2):
        obj = json.loads(raw.decode("utf-8"), object_pairs_hook=lambda pairs: dict(pairs))
        keys = list(obj)
        if keys != [k for k in ORDER if k in obj] or keys[:3] != ORDER[:3]:
            fail(number, raw, "keys out of order: %s" % keys)
        if obj["kind"] not in KINDS:
            fail(number, raw, "kind")
        if obj["type"] not in ("file", "dir"):
            fail(number, raw, "type")
        # A kept entry, and it alone, says why, in one of the known words.
        if ("reason" in obj) != (obj["kind"] == "kept") or ("reason" in obj and obj["reason"] not in REASONS):
            fail(number, raw, "reason")
        if "differs" in obj and (not obj["differs"] or obj["differs"] != [c for c in CHECKS if c in obj["differs"]]):
            fail(number, raw, "differs")
        for side in ("master", "actual"):
            if side in obj:
                check_facts(number, raw, obj[side], obj["type"] == "dir")
        print(obj["kind"], obj["type"], os.fsencode(obj["path"]).hex())
    last = json.loads(lines[-1].decode("utf-8"))
    if list(last) != ["summary"] or not in_order(list(last["summary"]), SUMMARY, SUMMARY_OPTIONAL):
        fail(len(lines), lines[-1], "not the summary")
    if error is not None:
        if error["error"]["status"] != last["summary"]["status"]:
            fail(len(lines), lines[-1], "error and summary disagree on the status")
        print("error")
    print("status", last["summary"]["status"])


main()
