#!/usr/bin/env python3
"""Hand-written mutants, one at a time, on a scratch copy of the source.

Each mutant is a small fault a person could make: a dropped check, a flipped
comparison, a skipped clean-up, a removed confinement. The scratch copy is
built once; then each mutant is applied, the build brought up to date and
the tests run until the first that fails. A test that fails is run again
alone before the mutant counts as killed: one that then passes failed by
chance, not by the mutant, and the tests go on without it (it is named in
the result, "flaky"). A mutant the tests do not fail on
has survived: it needs a test that kills it, or a written reason why no test
can (EXPLAINED). A mutant whose text is not in its file once fails the
script before anything is built, so the list cannot drift from the source.

Usage: tests/mutation/run.py [-j N] [-R REGEX] [-E REGEX] [--texts] [NAME ...]
  -j N      build and test jobs (default: the cores)
  -R REGEX  run only the tests ctest -R selects
  -E REGEX  leave out the tests ctest -E selects
  --texts   only check that each mutant's text is in its file once
Run by hand, not in CI; CI runs --texts, so the list cannot drift unseen.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# (name, file, text as it stands, text of the mutant). The text must occur
# exactly once in the file.
MUTANTS = [
    ("working files never deleted", "src/console/fatal.cpp",
     "void delete_working_files(Platform& platform, const RunAsked& asked, RunHeld& held) {\n",
     "void delete_working_files(Platform& platform, const RunAsked& asked, RunHeld& held) {\n    return;\n"),
    ("breaks ignored while a master file is written", "src/run/create_master.cpp",
     "void create_master(RunState& rs) {\n",
     "void create_master(RunState& rs) {\n    rs.platform->process().ignore_break();\n"),
    ("no change reported as changes found", "src/compare/finish_compare.cpp",
     "if (rs.counts.items == rs.counts.matches) {", "if (rs.counts.items != rs.counts.matches) {"),
    ("extras removed from a master file cut short", "src/compare/finish_compare.cpp",
     "if (!rs.held.master.whole) {", "if (false) {"),
    ("a paired node offered again", "src/compare/level_index.h",
     "static bool offered(const FileNode* n) { return !n->matched; }",
     "static bool offered(const FileNode* n) { return !n->matched || (n->attrib & 0x10); }"),
    ("case-insensitive pairing before the exact spelling", "src/compare/level_index.h",
     "if (found || exact_seen || exact_only_) return found;", "if (found || exact_only_) return found;"),
    ("size not compared", "src/compare/compare_dir.cpp",
     "int64_t size = (o & OPT_SIZE) ? m.listed_size() : n.size;", "int64_t size = n.size;"),
    ("whatever follows the root end marker taken", "src/master/read_master.cpp",
     "if (t.kind != MasterToken::Comment) throw structure_error();",
     "if (false) throw structure_error();"),
    ("an unreadable directory recorded as empty", "src/master/write_dir_entries.cpp",
     "    if (search->failed()) {\n", "    if (false) {\n"),
    ("a list item the list line cannot carry accepted", "src/run/run_request.cpp",
     "if (item.empty() || item == \"<==\"", "if (false"),
    ("the run's own files recorded", "src/tree/listing.cpp",
     "if (candidate && platform.files().same_file(dir + name, own)) return true;",
     "if (false && candidate && platform.files().same_file(dir + name, own)) return true;"),
    ("skipped names not counted", "src/tree/listing.cpp",
     "    if (!(e.carriable >= 0 ? e.carriable != 0 : name_is_carriable(e.name))) {\n"
     "        platform.process().note_skipped_name();",
     "    if (!(e.carriable >= 0 ? e.carriable != 0 : name_is_carriable(e.name))) {"),
    ("subdirectories entered without the subtree option", "src/tree/listing.cpp",
     "&& name != \"..\" && (asked.options & OPT_SUBTREE);", "&& name != \"..\" && (asked.options | OPT_SUBTREE);"),
    ("working files reported as extras", "src/compare/missing_and_extras.cpp",
     "if (n->matched || is_working_file(*rs.platform, rs.asked, rs.held, *n)) continue;", "if (n->matched) continue;"),
    ("the report removed as an extra", "src/compare/remove_extras.cpp",
     "} else if (Fate kept = run_file_kept(platform, asked, held.master, *n, path); kept != Fate::Untouched) {",
     "} else if (Fate kept = Fate::Untouched; kept != Fate::Untouched) {"),
    ("exclude list not applied", "src/tree/select_entry.cpp",
     "    if (result && (asked.options & OPT_EXCLUDE) && any_match(asked, seen, asked.exclude_list)) result = 0;\n", ""),
    ("blanks kept in master file names", "src/base/shade.cpp",
     "        if (c == ' ') c = kShade;", "        (void)c;"),
    # The host's deletion path.
    ("removal takes any component", "src/platform/host/dos_names.cpp",
     "    return holds_component(rule, host);\n}", "    (void)rule;\n    return !host.empty();\n}"),
    ("removal follows links on the way", "src/platform/host/remover.cpp",
     "int next = name ? openat(fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;",
     "int next = name ? openat(fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;"),
    ("read-only files deleted", "src/platform/host/remover.cpp",
     "    if (attributes_of(st.st_mode, name) & ATTR_READONLY) return -1;\n", ""),
    ("names the form cannot hold listed", "src/platform/host/dir_reader.cpp",
     "            if (!holds_component(rule, name)) {\n                ++l.hidden;\n                continue;\n            }\n", ""),
    ("a given-up working file deleted again", "src/platform/host/reservations.cpp",
     "    if (still_reserved(mine->second, fd, name)) {", "    if (true) {"),
    ("leftover working files removed whoever owns them", "src/platform/host/reservations.cpp",
     "        if (at.ok() && still_reserved(id, at.dir(), at.rest())) {", "        if (at.ok()) {"),
    ("writes follow a link", "src/platform/host/file_access.cpp",
     "flags = O_WRONLY | O_NOFOLLOW | (!mine ? O_CREAT : 0);", "flags = O_WRONLY | (!mine ? O_CREAT : 0);"),
    ("a FIFO opened as a file", "src/platform/host/file_access.cpp",
     "bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);", "bool ok = fstat(fd, &st) == 0;"),
    ("kernel pseudo file systems listed", "src/platform/host/dir_reader.cpp",
     "    if (pseudo.holds(fd, self.st_dev)) {", "    if (false) {"),
    ("a subdirectory swapped for a link listed", "src/platform/host/listed_dirs.cpp",
     "        if (seen->second != identity) return false;\n", ""),
    ("case twins offered by the DOS form", "src/platform/host/dir_reader.cpp",
     "    if (rule.twins_hidden) drop_twins(l, first);", ""),
    ("the master file's stream closed while its reader lives", "src/compare/finish_compare.cpp",
     "    close_master(rs.held);\n", "    rs.held.master_fp.reset();\n"),
    ("a failed run told before what it held is closed", "src/console/fatal.cpp",
     "    close_run(platform, asked, held);\n    // The box shows", "    // The box shows"),
    ("a failed create's new master file left beside the old", "src/console/fatal.cpp",
     "    if (!held.new_master_path.empty()) remove(held.new_master_path);\n", ""),
    ("a master file written in place", "src/run/create_master.cpp",
     "            rs.held.master_fp = files.open_text(rs.held.new_master_path, OpenMode::Write);",
     "            rs.held.master_fp = files.open_text(rs.asked.master_path, OpenMode::Write);"),
    ("a replacement put over a link or a read-only file", "src/platform/host/reservations.cpp",
     "    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return -1;\n", ""),
    ("a directory below the root not checked as listed", "src/platform/host/remover.cpp",
     "        const Refusal bad = !listed_.as_listed(fd, dir_host) ? Refusal::WayNotListed\n",
     "        const Refusal bad = false ? Refusal::WayNotListed\n"),
    ("removal crosses into another mount", "src/platform/host/remover.cpp",
     "                            : mount_of(fd) != root_mount     ? Refusal::OtherMount\n",
     "                            : false ? Refusal::OtherMount\n"),
    ("a file removed whatever its identity", "src/platform/host/remover.cpp",
     "if (st.st_dev != dir.st_dev || (seen->id && static_cast<uint64_t>(st.st_ino) != seen->id))",
     "if (st.st_dev != dir.st_dev)"),
    ("a file replaced while checked removed", "src/platform/host/remover.cpp",
     "        if (!same) return refused(why, Refusal::Replaced, Removal::Changed);\n", ""),
    ("a worker's listing stored under a job it no longer is", "src/platform/host/read_ahead.h",
     "if (slot >= slots_.size() || slots_[slot].id != id) return std::nullopt;",
     "if (slot >= slots_.size()) return std::nullopt;"),
    ("the next node paired whatever its spelling", "src/compare/level_index.h",
     "if (!(n && !n->matched && std::strcmp(name, n->name) == 0 && accept(n))) n = search(name, accept);",
     "if (!(n && !n->matched && accept(n))) n = search(name, accept);"),
    ("a level's listing given back while option R still needs it", "src/compare/compare_dir.cpp",
     "bool keeps_listings(const RunAsked& asked) { return asked.options & OPT_REMOVE; }",
     "bool keeps_listings(const RunAsked& asked) { return (asked.options & OPT_REMOVE) && false; }"),
    ("counters left undrawn before a message", "src/console/show_msg.cpp",
     "void show_msg(Platform& platform, RunHeld& held, int slot, std::string_view text) {\n    flush_status(platform, held);\n",
     "void show_msg(Platform& platform, RunHeld& held, int slot, std::string_view text) {\n"),
    ("a report made in the tree changes its directory's listed times", "src/platform/host/lister.cpp",
     "    times_before_.show_in(l);\n", ""),
    # travo's seam to the core.
    ("--threads not handed to the read-ahead", "src/run/run_request.cpp",
     "rs.platform->files().read_ahead(r.threads);", "rs.platform->files().read_ahead(std::nullopt);"),
    ("travo's lines name option R", "src/frontends/linux/linux_process.h",
     "std::string removal_option_text() override { return \"--remove-extras\"; }", ""),
    ("--no-dir-dates taken without a date or a time", "src/frontends/linux/run_plan.cpp",
     "        {c.no_dir_dates && (c.date || c.time), OPT_EXCLUDE_DS},", "        {c.no_dir_dates, OPT_EXCLUDE_DS},"),
    ("S and H swapped in the mode letters", "src/compare/mode_letters.cpp",
     "{ATTR_SYSTEM, 'S', false},  {ATTR_HIDDEN, 'H', false}", "{ATTR_SYSTEM, 'H', false},  {ATTR_HIDDEN, 'S', false}"),
    ("--json - with the text report in the JSON stream", "src/frontends/linux/run_plan.cpp",
     "(!c.quiet && !c.screen && !(c.json && names_stdout(*c.json)))", "(!c.quiet && !c.screen)"),
    ("a listed time's century dropped", "src/base/entry_time.cpp",
     "    if (range < 0) return DateEra::Before1980;\n", "    return DateEra::ByRule;\n"),
    ("a kept entry's reason left out of its line", "src/frontends/linux/text_report.cpp",
     "        line += std::string(\" reason=\") + fate_name(r.fate);\n", ""),
    ("the time-zone hint's UTC offset of the wrong sign", "src/compare/finish_compare.cpp",
     "h > 0 ? \"later\" : \"earlier\", -h,", "h > 0 ? \"later\" : \"earlier\", h,"),
    ("a --json file whose last write fails not told", "src/frontends/linux/linux_process.cpp",
     "if (!json_failure_told_) host::write_fully(2, line, sizeof line - 1);",
     "if (false) host::write_fully(2, line, sizeof line - 1);"),
    ("a hard link of the master taken as the --json file", "src/frontends/linux/run_plan.cpp",
     "if (json_host == master_host || same_inode(json_host, master_host))", "if (json_host == master_host)"),
    ("a deletion through the break gate before the pending break", "src/platform/host/break_gate.cpp",
     "bool GatedFiles::delete_file(const std::string& path) {\n    deliver_pending_break();\n",
     "bool GatedFiles::delete_file(const std::string& path) {\n"),
]

# Survivors whose fault no test in the suite can reach, each with the
# reason; they are shown, and do not fail the script.
EXPLAINED = {
    "a file replaced while checked removed":
        "the file must be swapped between two calls a few microseconds apart; the last look before the unlink "
        "refuses it all the same",
    "a worker's listing stored under a job it no longer is":
        "only a directory dropped and queued again while a worker reads it reaches it, a race no untimed test "
        "can force; a Debug or TRAVO_CHECKS build aborts there",
}


def run(cmd, cwd, log):
    with open(log, "a") as out:
        return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def failed_tests(src):
    """The tests the last ctest run failed, by name."""
    try:
        with open(os.path.join(src, "build", "Testing", "Temporary", "LastTestsFailed.log")) as f:
            return [line.strip().split(":", 1)[1] for line in f if ":" in line]
    except FileNotFoundError:
        return []


def killed_by(ctest, excluded, src, log):
    """The test that fails on the mutant, run again alone so that one failing by chance is no kill; None when
    every test passes. Returns (killer, flaky tests passed over)."""
    flaky = []
    while True:
        patterns = excluded + ["^%s$" % re.escape(t) for t in flaky]
        leave_out = ["-E", "|".join(patterns)] if patterns else []
        if not run(ctest + leave_out + ["--stop-on-failure"], src, log):
            return None, flaky
        failed = failed_tests(src)
        if not failed:
            return "ctest", flaky  # failed without naming a test: the run itself
        for test in failed:
            if run(ctest[:3] + ["-R", "^%s$" % re.escape(test)], src, log):
                return test, flaky
            flaky.append(test)


def main():
    parser = argparse.ArgumentParser(description="Hand-written mutants, one at a time.")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 2, help="build and test jobs")
    parser.add_argument("-R", dest="tests", help="only the tests ctest -R selects")
    parser.add_argument("-E", dest="exclude", help="leave out the tests ctest -E selects")
    parser.add_argument("--texts", action="store_true", help="only check each mutant's text is in its file once")
    parser.add_argument("names", nargs="*", help="mutants by name; all without names")
    args = parser.parse_args()
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    unknown = set(args.names) - {m[0] for m in MUTANTS}
    if unknown:
        print("no such mutant:", ", ".join(sorted(unknown)))
        return 2
    mutants = [m for m in MUTANTS if not args.names or m[0] in args.names]
    stale = []
    for name, rel, before, _ in mutants:
        with open(os.path.join(top, rel)) as f:
            if f.read().count(before) != 1:
                stale.append("%s (%s)" % (name, rel))
    if stale:
        for name in stale:
            print("NOT APPLICABLE, the text is not in its file once:", name)
        return 2
    if args.texts:
        print("%d mutants, each text in its file once" % len(mutants))
        return 0
    jobs = str(args.j)
    ctest = ["ctest", "--test-dir", "build", "-j", jobs, "--timeout", "300"]
    if args.tests:
        ctest += ["-R", args.tests]
    excluded = [args.exclude] if args.exclude else []
    scratch = tempfile.mkdtemp(prefix="travo-mutants-")
    src = os.path.join(scratch, "src")
    log = os.path.join(scratch, "log.txt")
    try:
        archive = subprocess.run(["git", "-C", top, "ls-files", "-z"], check=True, capture_output=True).stdout
        for rel in filter(None, archive.decode().split("\0")):
            dst = os.path.join(src, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            if os.path.islink(os.path.join(top, rel)):
                os.symlink(os.readlink(os.path.join(top, rel)), dst)
            elif os.path.exists(os.path.join(top, rel)):
                shutil.copy2(os.path.join(top, rel), dst)
        if run(["cmake", "-S", ".", "-B", "build", "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DBUILD_TESTING=ON"], src,
               log) or run(["cmake", "--build", "build", "-j", jobs], src, log) or run(ctest + (["-E", "|".join(excluded)] if excluded else []), src, log):
            print("the unmutated source does not pass: see", log)
            return 2
        survivors = []
        for name, rel, before, after in mutants:
            path = os.path.join(src, rel)
            with open(path) as f:
                text = f.read()
            with open(path, "w") as f:
                f.write(text.replace(before, after))
            try:
                if run(["cmake", "--build", "build", "-j", jobs], src, log):
                    print("%-55s killed (does not build)" % name, flush=True)
                    continue
                killer, flaky = killed_by(ctest, excluded, src, log)
                if flaky:
                    print("%-55s failed by chance, passed alone: %s" % (name, ", ".join(flaky)), flush=True)
                if killer:
                    print("%-55s killed by %s" % (name, killer), flush=True)
                elif name in EXPLAINED:
                    print("%-55s survived, explained: %s" % (name, EXPLAINED[name]), flush=True)
                else:
                    print("%-55s SURVIVED" % name, flush=True)
                    survivors.append(name)
            finally:
                with open(path, "w") as f:
                    f.write(text)
        run(["cmake", "--build", "build", "-j", jobs], src, log)
        print("\n%d mutants, %d survived unexplained" % (len(mutants), len(survivors)))
        for name in survivors:
            print("  survived:", name)
        return 1 if survivors else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
