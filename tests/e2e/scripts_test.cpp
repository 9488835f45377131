// travo as scripts, pipes and cron jobs run it, through bash itself: a
// reader that goes away, standard streams closed at start, devices and
// pipes as targets, names that would split a message line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/age_master.h"
#include "support/run_as.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

// A work place: the tree T (a file the master file records, and extras
// added long after it), a sentinel S beside it, the master file m/T.mst.
class Scripts : public testing::Test {
protected:
    Scripts() {
        w.write("T/kept.txt", "recorded\n");
        w.write("S/keep.txt", "sentinel\n");
        w.mkdir("m");
        w.mkdir("o");
    }
    void create_with_extras(int extras) {
        ExeResult r = bash("\"$TRAVO\" create T -o m/T.mst");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(age_master(w / "m/T.mst"));
        for (int i = 0; i < extras; ++i) w.write("T/extra" + std::to_string(i), "");
    }
    // The master file as a faithful build's, without travo's form and
    // origin lines: read under the OS/2 form's rules, where a name such as
    // "a:b" is left out.
    void as_faithful_master() {
        std::string m = w.read("m/T.mst");
        for (const char* line : {"//travo-form linux", "//travo-origin "}) {
            const size_t at = m.find(line);
            ASSERT_NE(at, std::string::npos);
            m.erase(at, m.find('\n', at) + 1 - at);
        }
        // And each entry's own properties, which no faithful build reads.
        for (size_t at; (at = m.find(" type=")) != std::string::npos;) m.erase(at, m.find('\n', at) - at);
        w.write("m/T.mst", m);
        ASSERT_TRUE(age_master(w / "m/T.mst"));
    }
    // The script runs in the work place with $TRAVO set.
    ExeResult bash(const std::string& script) {
        return run_exe("/bin/bash", {"-c", script}, {{"TRAVO", TRAVO_LINUX_EXE}}, w.path(), scratch.path());
    }
    TempDir w, scratch;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        lines.push_back(text.substr(at, eol - at));
        at = eol + 1;
    }
    return lines;
}

// What Python's json module makes of the file: the shape checked, then
// "KIND TYPE HEX" a record, "error" where the run failed, "status N".
std::string python_reads(const std::string& file, const std::string& scratch) {
    ExeResult r = run_exe(TRAVO_PYTHON, {std::string(TRAVO_SOURCE_DIR) + "/tests/e2e/check_json_lines.py", file}, {},
                          "/", scratch);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
}

// ---- A reader that goes away ------------------------------------------------

struct ReaderCase {
    const char* name;
    int extras;  // 3,000 outgrow a pipe's buffer; 3 fit in it
    const char* pipeline;
};
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderGone : public Scripts, public testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderGone, EndsWithTheComparesStatusAndNothingOnStandardError) {
    create_with_extras(GetParam().extras);
    ExeResult r = bash(std::string("\"$TRAVO\" compare T -m m/T.mst ") + GetParam().pipeline +
                       "; echo \"status ${PIPESTATUS[0]}\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("status 2\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Pipes, ReaderGone,
                         testing::Values(ReaderCase{"head_of_a_long_report", 3000, "| head -1 >/dev/null"},
                                         ReaderCase{"head_of_a_short_report", 3, "| head -1 >/dev/null"},
                                         ReaderCase{"grep_q_of_a_long_report", 3000, "| grep -q Extra"},
                                         ReaderCase{"json_on_stdout_to_head", 3000, "--json - -q | head -1 >/dev/null"},
                                         ReaderCase{"json_on_dev_stdout_to_head", 3000,
                                                    "--json /dev/stdout -q | head -1 >/dev/null"}),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// A removal whose line can no longer be written never starts: the run says
// so and fails, and the tree keeps every extra.
TEST_F(Scripts, RemovalStopsWhenTheReportsReaderIsGone) {
    create_with_extras(3000);
    const Inventory tree = take_inventory(w / "T"), sentinel = take_inventory(w / "S");
    for (const char* pipeline :
         {"--remove-extras | head -1 >/dev/null", "--remove-extras --json - -q | head -1 >/dev/null"}) {
        ExeResult r =
            bash(std::string("\"$TRAVO\" compare T -m m/T.mst ") + pipeline + "; echo \"status ${PIPESTATUS[0]}\"");
        EXPECT_NE(r.out.find("status 1\n"), std::string::npos) << pipeline << "\n" << r.out;
        EXPECT_NE(r.err.find("cannot be written: its reader has gone"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--remove-extras stopped before the next removal"), std::string::npos) << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(take_inventory(w / "T"), tree) << pipeline;
        EXPECT_EQ(take_inventory(w / "S"), sentinel);
    }
}

// ---- Standard streams closed at start -----------------------------------------

TEST_F(Scripts, ClosedStandardStreamsLeaveTheJsonFileItsOwn) {
    create_with_extras(2);
    // --dry-run tells a note on standard error; the report goes to standard output.
    for (const char* closing : {">&-", "2>&-", "<&- >&- 2>&-"}) {
        ExeResult r = bash(std::string("\"$TRAVO\" compare T -m m/T.mst --remove-extras --dry-run --json o/j.json ") +
                           closing + "; echo \"status $?\" >&2");
        EXPECT_NE(r.err.find("status 2\n"), std::string::npos) << closing << "\n" << r.err;
        const std::vector<std::string> lines = lines_of(w.read("o/j.json"));
        ASSERT_FALSE(lines.empty()) << closing;
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("{\"", 0), 0u) << closing << ": " << line;
        EXPECT_EQ(lines.back().rfind("{\"summary\":", 0), 0u) << closing;
    }
}

// ---- Devices and pipes as targets -------------------------------------------

struct TargetCase {
    const char* name;
    const char* script;  // after "$TRAVO" compare T -m m/T.mst
    const char* out;     // in what the script printed; "" for nothing
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class Targets : public Scripts, public testing::WithParamInterface<TargetCase> {};

TEST_P(Targets, AreWrittenAsStreams) {
    create_with_extras(2);
    ExeResult r = bash(std::string("\"$TRAVO\" compare T -m m/T.mst ") + GetParam().script);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "");
    if (*GetParam().out)
        EXPECT_NE(r.out.find(GetParam().out), std::string::npos) << r.out;
    else
        EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Targets,
    testing::Values(
        TargetCase{"report_to_dev_null", "-r /dev/null", ""},
        TargetCase{"report_to_dev_stdout_in_a_pipe", "-r /dev/stdout | cat; exit ${PIPESTATUS[0]}", "\nextra file "},
        TargetCase{"report_to_dev_stdout_in_a_file", "-r /dev/stdout > o/out.txt; s=$?; cat o/out.txt; exit $s",
                   "\nextra file "},
        TargetCase{"report_to_a_process", "-r >(cat > o/p.txt); s=$?; wait $!; cat o/p.txt; exit $s", "\nextra file "},
        TargetCase{"json_to_dev_null", "--json /dev/null", "\nextra file "},
        TargetCase{"json_to_dev_stdout", "-q --json /dev/stdout", "{\"summary\":"},
        TargetCase{"json_to_a_process", "-q --json >(cat > o/p.json); s=$?; wait $!; cat o/p.json; exit $s",
                   "{\"summary\":"}),
    [](const testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    const char* script;
    const char* err;  // the one line on standard error, without "travo: "
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTargets : public Scripts, public testing::WithParamInterface<RefusedCase> {};

// Refused before anything is written, with the system's reason, on one line
// whatever the name holds; nothing of the tree or beside it changes.
TEST_P(RefusedTargets, SayWhyOnOneLine) {
    create_with_extras(2);
    ASSERT_EQ(mkfifo((w / "o/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((w / "T/fifo").c_str(), 0600), 0);
    w.write("o/ro.txt", "TRAVO V5.20\n");
    chmod((w / "o/ro.txt").c_str(), 0444);
    const Inventory before = take_inventory(w.path());
    ExeResult r = bash(std::string("\"$TRAVO\" ") + GetParam().script);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("travo: ") + GetParam().err + "\n");
    EXPECT_EQ(take_inventory(w.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RefusedTargets,
    testing::Values(
        RefusedCase{"pipe_nobody_reads", "compare T -m m/T.mst -r o/fifo",
                    "report 'o/fifo' cannot be written: no process reads the pipe"},
        RefusedCase{"json_pipe_nobody_reads", "compare T -m m/T.mst --json o/fifo",
                    "--json file 'o/fifo' cannot be written: no process reads the pipe"},
        RefusedCase{"terminal_where_there_is_none", "compare T -m m/T.mst -r /dev/tty",
                    "report '/dev/tty' cannot be written: No such device or address"},
        RefusedCase{"pipe_in_the_tree", "compare T -m m/T.mst -r T/fifo",
                    "report 'T/fifo' is a device or a pipe inside the directory compared"},
        RefusedCase{"json_pipe_in_the_tree", "compare T -m m/T.mst --json T/fifo",
                    "--json file 'T/fifo' is a device or a pipe inside the directory compared"},
        RefusedCase{"pipe_as_master_of_a_create", "create T -o o/fifo",
                    "master file 'o/fifo' is not a regular file: a master file cannot be a device or a pipe"},
        RefusedCase{"device_as_master_of_a_create", "create T -o /dev/null",
                    "master file '/dev/null' is not a regular file: a master file cannot be a device or a pipe"},
        RefusedCase{"pipe_as_master_of_a_compare", "compare T -m o/fifo", "master file 'o/fifo' is not a regular file"},
        RefusedCase{"read_only_report", "compare T -m m/T.mst -r o/ro.txt",
                    "report 'o/ro.txt' cannot be written: the file is read-only"},
        RefusedCase{"newline_in_a_name", "compare T -m m/T.mst -r $'o/new\\nline/r.txt'",
                    "report $'o/new\\nline/r.txt': directory $'o/new\\nline' does not exist"},
        RefusedCase{"quote_in_a_name", "compare T -m m/T.mst --json \"o/it's/j\"",
                    "--json file $'o/it\\'s/j': directory $'o/it\\'s' does not exist"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// ---- -q silences progress and notes only ------------------------------------

struct QuietCase {
    const char* name;
    const char* args;  // after "$TRAVO" compare -q
    int status;
    const char* err;  // what standard error says; "" for nothing
};
void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class Quiet : public Scripts, public testing::WithParamInterface<QuietCase> {};

TEST_P(Quiet, StillTellsRefusalsAndNamesLeftOut) {
    create_with_extras(3);
    // Left out only where a faithful build's rules are read.
    if (std::string(GetParam().name) == "name_left_out") as_faithful_master();
    w.write("T/a:b", "no master file carries this name\n");
    // A copy elsewhere with an extra of its own: the guard refuses it.
    w.write("C/kept.txt", "recorded\n");
    w.write("C/new.txt", "");
    const Inventory tree = take_inventory(w / "T");
    ExeResult r = bash(std::string("\"$TRAVO\" compare -q ") + GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_EQ(r.out, "");
    if (*GetParam().err)
        EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
    else
        EXPECT_EQ(r.err, "");
    EXPECT_EQ(take_inventory(w / "T"), tree);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Quiet,
    testing::Values(
        QuietCase{"cap", "T -m m/T.mst --remove-extras --max-remove 1", 4,
                  "travo: --remove-extras removed nothing: 4 extras would go, more than --max-remove 1\n"},
        QuietCase{"name_left_out", "T -m m/T.mst", 2, "travo: 1 name left out, neither recorded nor checked"},
        // Its last write fails, past every record.
        QuietCase{"json_file_full", "T -m m/T.mst --json /dev/full", 1, "travo: the --json file cannot be written\n"},
        QuietCase{"guard", "C -m m/T.mst --remove-extras", 4,
                  "travo: --remove-extras removed nothing: the master file was made from"},
        QuietCase{"dry_run_note_is_silenced", "C -m m/T.mst --remove-extras --dry-run --force", 2, ""}),
    [](const testing::TestParamInfo<QuietCase>& info) { return info.param.name; });

// ---- Working files where there is room -------------------------------------

// A master file larger than any working place has room for (8 TB, sparse:
// the text ends at its Ctrl-Z) is read in place, and --verbose says so. A
// file-size limit keeps a copy, were one tried, from filling a disk.
TEST_F(Scripts, AMasterFileNoWorkingPlaceHoldsIsReadInPlace) {
    create_with_extras(1);
    const std::string master = w / "m/T.mst";
    { std::ofstream(master, std::ios::app | std::ios::binary) << '\x1a'; }
    ASSERT_EQ(truncate(master.c_str(), 8LL << 40), 0);
    ExeResult r = run_exe(TRAVO_LINUX_EXE, {"compare", "T", "-m", "m/T.mst", "--verbose"}, {}, w.path(), scratch.path(),
                          ExeLimits{64 << 20, 0, false});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.out.find(" 'extra0'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("travo: the master file is read in place, with no copy: '", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Without --verbose nothing is said.
    r = run_exe(TRAVO_LINUX_EXE, {"compare", "T", "-m", "m/T.mst", "-q"}, {}, w.path(), scratch.path(),
                ExeLimits{64 << 20, 0, false});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
}

// ---- A directory that cannot be read at create ---------------------------------

// Recorded, its contents left out and marked so: the create says so and ends
// with 2 (written, incomplete); a later compare neither reports nor removes
// what lies below it, and tells it unreadable in JSON.
TEST_F(Scripts, ADirectoryUnreadableAtCreateIsRecordedAndLeftAlone) {
    auto nobody = unprivileged_user(TRAVO_LINUX_EXE);
    ASSERT_TRUE(nobody || geteuid() != 0);
    w.write("T/locked/inside.txt", "hidden\n");
    chmod(w.path().c_str(), 0755);
    chmod((w / "m").c_str(), 0777);
    chmod((w / "T/locked").c_str(), 0);
    ExeRunner as;
    if (nobody) as.user = std::make_pair(nobody->user.uid, nobody->user.gid);
    ExeResult r = run_exe(nobody ? nobody->exe : std::string(TRAVO_LINUX_EXE), {"create", "T", "-o", "m/T.mst"}, {},
                          w.path(), scratch.path(), ExeLimits{}, as);
    chmod((w / "T/locked").c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "travo: directory 'T/locked' cannot be read: recorded, what it holds left out\n");
    const std::string master = w.read("m/T.mst");
    EXPECT_NE(master.find("\r\n//travo-unread\r\nDIRECTORYEND"), std::string::npos) << master;
    EXPECT_EQ(master.find("inside.txt"), std::string::npos);
    // Readable now, and more in it: none of it is an extra, nothing goes.
    ASSERT_TRUE(age_master(w / "m/T.mst"));
    w.write("T/locked/new.txt", "new\n");
    w.write("T/extra.txt", "an extra elsewhere\n");
    const Inventory before = take_inventory(w / "T"), sentinel = take_inventory(w / "S");
    r = bash("\"$TRAVO\" compare T -m m/T.mst --remove-extras --json o/j.json -r o/r.txt");
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string report = w.read("o/r.txt");
    EXPECT_EQ(report.find("inside.txt"), std::string::npos) << report;
    EXPECT_EQ(report.find("new.txt"), std::string::npos) << report;
    EXPECT_NE(report.find("\nremoved file 'extra.txt'\n"), std::string::npos) << report;
    Inventory after = take_inventory(w / "T");
    EXPECT_EQ(after.erase("extra.txt"), 0u);
    Inventory expected = before;
    expected.erase("extra.txt");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(take_inventory(w / "S"), sentinel);
    const std::string json = python_reads(w / "o/j.json", scratch.path());
    EXPECT_NE(json.find("unreadable dir 6c6f636b6564\n"), std::string::npos) << json;  // "locked"
    EXPECT_EQ(json.find("6e65772e747874"), std::string::npos) << json;                 // "new.txt"
}

// The status box's help line names travo's own way to help.
TEST_F(Scripts, TheScreenTellsTravosOwnHelp) {
    ExeResult r = run_exe(TRAVO_LINUX_EXE, {"create", "T", "-o", "m/T.mst", "--screen"}, {}, w.path(), scratch.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.screen.find("Enter travo --help for help"), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find("TRAVO ?"), std::string::npos) << r.screen;
}

// ---- The JSON file tells the whole run ---------------------------------------

TEST_F(Scripts, TheJsonFileOpensWithTheRunAndEndsWithWhatBecameOfIt) {
    create_with_extras(3);
    as_faithful_master();
    w.write("T/a:b", "left out\n");
    ExeResult r = bash("\"$TRAVO\" compare -q T -m m/T.mst --threads 3 --remove-extras --max-remove 1 --json o/j.json");
    EXPECT_EQ(r.status, 4) << r.err;
    const std::vector<std::string> lines = lines_of(w.read("o/j.json"));
    ASSERT_GE(lines.size(), 2u);
    const std::string& run = lines.front();
    EXPECT_EQ(run.rfind("{\"run\":{\"program\":\"travo\",\"version\":\"" TRAVO_VERSION "\",\"started\":\"", 0), 0u)
        << run;
    // Local time with its offset, to the second.
    const size_t at = run.find("\"started\":\"") + 11;
    EXPECT_TRUE(run[at + 19] == '+' || run[at + 19] == '-') << run;
    EXPECT_EQ(run.substr(at + 22, 2), ":0") << run.substr(at, 30);
    EXPECT_NE(run.find("\"dir\":\"" + (w / "T") + "\",\"master\":\"" + (w / "m/T.mst") + "\""), std::string::npos)
        << run;
    EXPECT_NE(run.find("\"check\":[\"type\",\"mode\",\"owner\",\"group\",\"size\",\"time\",\"link\"],\"dir_dates\":"
                       "true,\"dots\":false,"
                       "\"remove_extras\":true,\"dry_run\":false,\"force\":false,\"max_remove\":1,\"threads\":3}}"),
              std::string::npos)
        << run;
    const std::string& summary = lines.back();
    EXPECT_NE(summary.find("\"unreadable\":0,\"left_out\":1,\"refused\":\"cap\",\"seconds\":"), std::string::npos)
        << summary;
    EXPECT_NE(python_reads(w / "o/j.json", scratch.path()).find("status 4\n"), std::string::npos);
}

// A run that fails still leaves a file that says so: a stale file from an
// earlier run is emptied at the start, and the run line is its first line.
TEST_F(Scripts, AFailedRunLeavesItsRunLineAndItsError) {
    create_with_extras(1);
    w.write("o/j.json", "{\"summary\":{\"status\":0}}\n");  // an earlier run's
    w.write("m/bad.mst", "!SUBTREE!\r\nnot a master file\r\n");
    ExeResult r = bash("\"$TRAVO\" compare -q T -m m/bad.mst --json o/j.json");
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = lines_of(w.read("o/j.json"));
    ASSERT_EQ(lines.size(), 3u) << w.read("o/j.json");
    EXPECT_EQ(lines[0].rfind("{\"run\":", 0), 0u);
    EXPECT_EQ(lines[1],
              "{\"error\":{\"message\":\"'m/bad.mst' is not a master file, or it is damaged\",\"status\":1}}");
    EXPECT_NE(lines[2].find("\"status\":1}}"), std::string::npos);
    EXPECT_EQ(python_reads(w / "o/j.json", scratch.path()), "error\nstatus 1\n");
}

}  // namespace
}  // namespace travo::test
