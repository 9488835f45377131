// Directories read ahead by worker threads change no byte: the master file,
// the report and what option R removes are those of the walk alone, also
// with one directory of 100,000 entries and a level wider than the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "e2e/executables.h"
#include "platform/host/read_ahead.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {
namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) { close(open(path.c_str(), O_WRONLY | O_CREAT, 0644)); }

// A tree of nested levels beside one wide directory, and a level of more
// subdirectories than the read-ahead's window holds, whatever it holds.
void make_tree(const TempDir& c) {
    const size_t wider = host::ReadAhead::kWindow + host::ReadAhead::kWindow / 4;
    for (size_t i = 0; i < wider; ++i) c.write("T/MANY/D" + std::to_string(i) + "/F", std::to_string(i));
    c.mkdir("T/WIDE");
    for (int i = 0; i < 100000; ++i) touch(c / ("T/WIDE/F" + std::to_string(i)));
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            for (int f = 0; f < 8; ++f)
                c.write("T/A" + std::to_string(a) + "/B" + std::to_string(b) + "/F" + std::to_string(f) + ".TXT",
                        std::string(static_cast<size_t>(f), 'x'));
}

// Every entry at one time: two copies of a tree then differ in nothing.
void settle(const std::string& root) {
    timespec ts[2] = {{1700000000, 0}, {1700000000, 0}};
    for (auto& e : fs::recursive_directory_iterator(root))
        utimensat(AT_FDCWD, e.path().c_str(), ts, AT_SYMLINK_NOFOLLOW);
    utimensat(AT_FDCWD, root.c_str(), ts, 0);
}

std::string without_timestamp(std::string report) {
    size_t at = report.find("Timestamp : ");
    if (at != std::string::npos) report.erase(at, report.find('\n', at) - at);
    return report;
}

class ReadAhead : public testing::TestWithParam<Exe> {
protected:
    ExeResult run(const TempDir& c, const std::vector<std::string>& args, const char* threads,
                  const ExeLimits& limits = {}) {
        std::string drives = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
        return run_exe(GetParam().path, args, {{"TRAVO_DRIVES", drives}, {"TRAVO_THREADS", threads}}, c.path(),
                       scratch.path(), limits);
    }
    TempDir one, many, d, r, scratch;
};

TEST_P(ReadAhead, ManyThreadsChangeNoByteOfWhatOneWrites) {
    make_tree(one);
    settle(one / "T");
    ASSERT_EQ(run(one, {"/MX", "C:\\T", "D:\\ONE.MST"}, "1").status, 3);
    ASSERT_EQ(run(one, {"/MX", "C:\\T", "D:\\MANY.MST"}, "8").status, 3);
    EXPECT_EQ(d.read("ONE.MST"), d.read("MANY.MST"));

    // The same changes in two copies; R with one thread and with eight.
    fs::copy(one.path() + "/T", many.path() + "/T", fs::copy_options::recursive);
    for (const TempDir* c : {&one, &many}) {
        fs::remove(*c / "T/WIDE/F5");
        c->write("T/A1/NEW/X.TXT", "new");
        c->write("T/A2/B3/F1.TXT", "changed");
        c->write("T/WIDE/EXTRA", "e");
        settle(*c / "T");
    }
    ExeResult a = run(one, {"/SDTAWERB", "C:\\T", "D:\\ONE.MST", "D:\\ONE.OUT"}, "1");
    ExeResult b = run(many, {"/SDTAWERB", "C:\\T", "D:\\ONE.MST", "D:\\MANY.OUT"}, "8");
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(b.status, 2);
    std::string ra = without_timestamp(d.read("ONE.OUT")), rb = without_timestamp(d.read("MANY.OUT"));
    rb.replace(rb.find("MANY.OUT"), 8, "ONE.OUT");
    EXPECT_EQ(ra, rb);
    EXPECT_FALSE(one.exists("T/A1/NEW") || many.exists("T/A1/NEW") || many.exists("T/WIDE/EXTRA"));
    EXPECT_TRUE(fs::is_empty(r.path()));
}

// Directories are held open while those below them are read, but never
// more than the process may open: a run with few descriptors to spare walks
// a deep and branching tree as one with many does.
TEST_P(ReadAhead, DirectoriesHeldOpenStayWithinTheDescriptorLimit) {
    std::string chain = "T";
    for (int depth = 0; depth < 25; ++depth) {
        chain += "/A";
        for (int f = 0; f < 3; ++f)
            one.write(chain + "/F" + std::to_string(f), std::string(static_cast<size_t>(f), 'x'));
        for (int b = 0; b < 3; ++b) one.write(chain + "/B" + std::to_string(b) + "/C/G", "g");
    }
    settle(one / "T");
    const ExeLimits few{.open_files = 32};
    ASSERT_EQ(run(one, {"/MX", "C:\\T", "D:\\FREE.MST"}, "1").status, 3);
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        ExeResult made = run(one, {"/MX", "C:\\T", "D:\\FEW.MST"}, threads, few);
        EXPECT_EQ(made.status, 3) << made.err;
        EXPECT_EQ(d.read("FEW.MST"), d.read("FREE.MST"));
        ExeResult compared = run(one, {"/SDTAWB", "C:\\T", "D:\\FREE.MST", "D:\\FEW.OUT"}, threads, few);
        EXPECT_EQ(compared.status, 0) << compared.err;
    }
}

// Each listing's entries in the reverse order, each keeping its nested
// listing right after it: a master the walk follows against the host's
// listing order throughout.
std::string reversed(const std::string& master) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < master.size();) {
        const size_t end = master.find("\r\n", at);
        lines.push_back(master.substr(at, end - at));
        at = end + 2;
    }
    size_t i = 1;
    std::function<std::vector<std::string>()> listing = [&] {
        std::vector<std::vector<std::string>> entries;
        while (i < lines.size() && lines[i].rfind("DIRECTORYEND", 0) != 0) {
            const std::string& line = lines[i++];
            entries.push_back({line});
            const std::string name = line.substr(0, line.find(' '));
            const unsigned mode = std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16);
            if ((mode & 0x10) && name != "." && name != "..") {
                std::vector<std::string> nested = listing();
                entries.back().insert(entries.back().end(), nested.begin(), nested.end());
            }
        }
        std::vector<std::string> out;
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) out.insert(out.end(), e->begin(), e->end());
        if (i < lines.size()) out.push_back(lines[i++]);
        return out;
    };
    std::string text = lines[0] + "\r\n";
    for (const std::string& line : listing()) text += line + "\r\n";
    return text;
}

// The walk follows a reversed master's order, and the directories it reads
// are hinted from the master: the report is the one thread's, byte for byte,
// and tells what the unchanged master's does.
TEST_P(ReadAhead, AReversedMasterReportsAsOneThreadDoes) {
    make_tree(one);
    settle(one / "T");
    ASSERT_EQ(run(one, {"/MX", "C:\\T", "D:\\M.MST"}, "1").status, 3);
    const std::string master = d.read("M.MST");
    const std::string reverse = reversed(master);
    ASSERT_EQ(reverse.size(), master.size());
    ASSERT_NE(reverse, master);
    d.write("R.MST", reverse);
    fs::remove(one / "T/A3/B2/F4.TXT");
    one.write("T/A4/NEW/X.TXT", "new");
    one.write("T/MANY/D7/F", "changed");
    settle(one / "T");
    std::string reports[2][2];
    for (int m = 0; m < 2; ++m)
        for (int t = 0; t < 2; ++t) {
            const std::string out = "D:\\" + std::to_string(m) + std::to_string(t) + ".OUT";
            const ExeResult x = run(one, {"/SDTAWB", "C:\\T", m ? "D:\\R.MST" : "D:\\M.MST", out}, t ? "4" : "1");
            EXPECT_EQ(x.status, 2) << m << t;
            std::string report = without_timestamp(d.read(out.substr(3)));
            report.replace(report.find(out), out.size(), "OUT");
            reports[m][t] = report;
        }
    EXPECT_EQ(reports[0][0], reports[0][1]);
    EXPECT_EQ(reports[1][0], reports[1][1]);
    // The same lines, in the master's order.
    auto sorted_lines = [](const std::string& report) {
        std::vector<std::string> lines;
        std::string line;
        for (char c : report.substr(report.find("Checking"))) {
            if (c == '\r') continue;
            if (c != '\n') {
                line += c;
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_NE(reports[0][0], reports[1][0]);
    EXPECT_EQ(sorted_lines(reports[0][0]), sorted_lines(reports[1][0]));
}

INSTANTIATE_TEST_SUITE_P(Executables, ReadAhead, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
