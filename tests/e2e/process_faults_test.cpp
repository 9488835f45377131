// Faults of the process seen from outside: memory and file-size limits, a
// closed standard output, a master file that exists but cannot be read,
// paths with blanks in the commands the program issues, a master file taken
// to a deeper search path, values out of range. Each row runs an executable
// with the default handling of every signal and no terminal, and checks the
// status, that no signal ended it, the message line, standard error, that
// the fast drive holds no working file, and that drive C (the tree and a
// sentinel beside it) is as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "e2e/executables.h"
#include "support/note_text.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRAVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRAVO_ASAN 1
#endif
#endif

namespace travo::test {
namespace {

namespace fs = std::filesystem;

// Drive C holds the tree T and a sentinel beside it, D the master files and
// reports, R is the fast drive by its label.
struct Scene {
    const Exe& exe;
    TempDir c, d, r, scratch;
    std::string start;  // the host directory the run starts in
    std::map<std::string, std::string> env;

    explicit Scene(const Exe& e) : exe(e), start(c.path()) {
        env["TRAVO_DRIVES"] = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
        c.write("SENTINEL.TXT", "keep me");
        c.write("T/A.TXT", "a");
    }
    ExeResult run(const std::vector<std::string>& args, const ExeLimits& limits = {}) {
        return run_exe(exe.path, args, env, start, scratch.path(), limits);
    }
    void create(const std::string& master = "D:\\T.MST") { ASSERT_EQ(run({"/MX", "C:\\T", master}).status, 3); }
    // A report longer than 10,240 bytes: it is typed, not paged.
    void many_extras() {
        for (int i = 0; i < 200; ++i) c.write("T/E" + std::to_string(i) + ".TXT", "x");
    }
    std::string program() const { return fs::path(exe.path).filename().string(); }
};

// Every entry below a directory: path, kind, size and, for small files, content.
std::string inventory(const std::string& root) {
    std::map<std::string, std::string> seen;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        std::string what;
        if (it->is_symlink()) {
            what = "link " + fs::read_symlink(p, ec).string();
        } else if (it->is_directory()) {
            what = "dir";
        } else {
            what = "file " + std::to_string(it->file_size());
            if (it->file_size() < 4096) what += " " + slurp(p.string());
        }
        seen[fs::relative(p, root).string()] = what;
    }
    std::string out;
    for (auto& [k, v] : seen) out += k + ": " + v + "\n";
    return out;
}

struct Row {
    const char* name;
    bool dos, os2;
    std::function<void(Scene&)> setup;
    std::vector<std::string> args;
    ExeLimits limits;
    int status;
    const char* message;              // the message line, unpadded; nullptr when the run shows none
    bool needs_plain_memory = false;  // an address-space limit, which a sanitizer cannot run under
    std::function<void(Scene&, const ExeResult&)> check = nullptr;
    bool message_moved = false;        // the report was shown: the window is the whole screen
    const char* err_before = nullptr;  // a line on standard error before the failure's
    const char* err_after = nullptr;   // and one after it
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"MemoryExhaustedByAListOfMillionsOfPatterns",
         true,
         true,
         [](Scene& s) {
             std::string m = "!SUBTREE.I!\r\nI==> ";
             m.reserve(12'100'000);
             for (int i = 0; i < 6'000'000; ++i) m += "A ";
             m += "<==\r\nDIRECTORYEND        0 000000 000000 00 // End of C:\\T\\ Marker\r\n";
             s.d.write("T.MST", m);
         },
         {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {0, 32'000'000, false},
         1,
         "ERROR - Unable to allocate memory.",
         true},
        // The DOS build lists the long names before it drops them: the host
        // listing itself runs out.
        // The DOS build never lists such names.
        {"MemoryExhaustedByADirectoryOfManyLongNames",
         false,
         true,
         [](Scene& s) {
             s.create();
             s.c.mkdir("T/BIG");
             const std::string name(240, 'n');
             for (int i = 0; i < 30'000; ++i) close(creat((s.c / ("T/BIG/" + name + std::to_string(i))).c_str(), 0644));
         },
         {"/SDTAWB", "C:\\T", "D:\\T.MST", "/N"},
         {0, 14'000'000, false},
         1,
         "ERROR - Unable to allocate memory.",
         true},
        {"ANameTokenBeyondAnyNameIsAStructureErrorWithoutGrowing",
         true,
         true,
         [](Scene& s) {
             s.d.write("T.MST", "!SUBTREE!\r\n" + std::string(40'000'000, 'N') + " 0 010190 120000 20\r\n");
         },
         {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {0, 32'000'000, false},
         1,
         "ERROR - Master file structure error.",
         true},
        {"AFileSizeLimitWhileCreating",
         true,
         true,
         [](Scene& s) {
             for (int i = 0; i < 400; ++i) s.c.write("T/F" + std::to_string(i) + ".TXT", "x");
         },
         {"/MX", "C:\\T", "D:\\T.MST"},
         {8000, 0, false},
         1,
         "ERROR - Unable to create master file."},
        {"AFileSizeLimitWhileComparing",
         true,
         true,
         [](Scene& s) {
             s.create();
             for (int i = 0; i < 400; ++i) s.c.write("T/F" + std::to_string(i) + ".TXT", "x");
         },
         {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {8000, 0, false},
         1,
         "ERROR - Unable to write output file."},
        {"HelpIntoAClosedPipe", true, true, [](Scene&) {}, {"?"}, {0, 0, true}, 0, nullptr},
        {"AReportTypedIntoAClosedPipe",
         true,
         true,
         [](Scene& s) {
             s.create();
             s.many_extras();
         },
         {"/SDTAW", "C:\\T", "D:\\T.MST", "/N"},
         {0, 0, true},
         2,
         nullptr,
         false},
        {"NoUpdateOfAMasterFileThatIsALinkToNothing",
         true,
         true,
         [](Scene& s) { fs::create_symlink(s.scratch / "nowhere", s.d / "T.MST"); },
         {"/MXN", "C:\\T", "D:\\T.MST"},
         {},
         4,
         "Master file already exists.",
         false,
         [](Scene& s, const ExeResult&) {
             EXPECT_TRUE(fs::is_symlink(s.d / "T.MST"));
             EXPECT_FALSE(s.scratch.exists("nowhere"));
         }},
        {"NoUpdateOfAMasterFileThatCannotBeRead",
         true,
         true,
         [](Scene& s) {
             s.d.write("T.MST", "not a master file");
             chmod((s.d / "T.MST").c_str(), 0);
         },
         {"/MXN", "C:\\T", "D:\\T.MST"},
         {},
         4,
         "Master file already exists.",
         false,
         [](Scene& s, const ExeResult&) {
             chmod((s.d / "T.MST").c_str(), 0644);
             EXPECT_EQ(s.d.read("T.MST"), "not a master file");
         }},
        {"AStartDirectoryHoldingABlank",
         true,
         true,
         [](Scene& s) {
             s.c.mkdir("MY WORK");
             s.start = s.c / "MY WORK";
             s.create("M.MST");
         },
         {"/SDTAWB", "C:\\T", "M.MST", "D:\\OUT.TXT"},
         {},
         0,
         "Compare completed, no changes found.",
         false,
         nullptr},
        // A working directory the build cannot name: the start directory is
        // the part above it, the user is told, and no file is named there
        // (M.MST above the working directory stays as it is).
        {"AStartDirectoryTheBuildCannotName",
         true,
         true,
         [](Scene& s) {
             s.c.mkdir("MY\"WORK");
             s.start = s.c / "MY\"WORK";
             s.c.write("MY\"WORK/M.MST", "!SUBTREE!\r\n");
             s.c.write("M.MST", "another file of that name");
         },
         {"/MX", "C:\\T", "M.MST"},
         {},
         1,
         "ERROR - Invalid start directory.",
         false,
         [](Scene& s, const ExeResult&) { EXPECT_FALSE(s.d.exists("OUT.TXT")); },
         false,
         "the working directory holds a name this build cannot hold; the start directory is C:\\"},
        {"AnOutputPathTheDosBuildCannotName",
         true,
         false,
         [](Scene& s) {
             s.create();
             s.d.mkdir("MY+DIR");
         },
         {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\MY+DIR\\OUT.TXT"},
         {},
         1,
         "ERROR - Unable to open output file."},
        {"AnOutputPathHoldingABlankIsShown",
         true,
         true,
         [](Scene& s) {
             s.create();
             s.c.write("T/NEW.TXT", "n");
             s.d.mkdir("MY DIR");
             s.env["PAGER"] = "cat";
         },
         {"/SDTAW", "C:\\T", "D:\\T.MST", "D:\\MY DIR\\OUT.TXT"},
         {},
         2,
         nullptr,
         false,
         [](Scene&, const ExeResult& res) {
             EXPECT_NE(res.out.find("TRAVO compare summary"), std::string::npos) << res.out;
             EXPECT_EQ(res.screen.find("Bad command or file name"), std::string::npos);
         }},
        // Standard output is no terminal: the report is typed there, and the
        // pager, which would write its own lines into it, is never started.
        {"NoPagerWithoutATerminal",
         true,
         true,
         [](Scene& s) {
             s.create();
             s.c.write("T/NEW.TXT", "n");
             s.env["PAGER"] = "/no/such/pager";
         },
         {"/SDTAW", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {},
         2,
         nullptr,
         false,
         [](Scene& s, const ExeResult& res) {
             EXPECT_EQ(res.err, "");
             EXPECT_EQ(res.out, s.d.read("OUT.TXT"));
         }},
        {"AValidMasterFileAtADeeperSearchPath",
         true,
         false,
         [](Scene& s) {
             // Eight levels of seven-letter names fit under C:\T, not under C:\LONGPATH\T.
             std::string deep = "T";
             for (int i = 1; i <= 8; ++i) deep += "/LEVEL0" + std::to_string(i);
             s.c.write(deep + "/LEAF.TXT", "leaf");
             s.create();
             fs::create_directory(s.c / "LONGPATH");
             fs::copy(s.c / "T", s.c / "LONGPATH/T", fs::copy_options::recursive);
         },
         {"/SDTAWRB", "C:\\LONGPATH\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {},
         1,
         "ERROR - Path too long.",
         false,
         nullptr,
         false,
         nullptr,
         "1 name not checked:\ntravo-dos: this build cannot hold it or the master file cannot carry it"},
        // Written from a longer search path, the master file could not record
        // the deepest directories: R keeps them, and drive C is unchanged.
        {"RemovalBelowWhatALongerSearchPathCouldRecord",
         true,
         false,
         [](Scene& s) {
             std::string deep = "LONGDIR1/T";
             for (int i = 1; i <= 12; ++i) s.c.write((deep += "/DIRNAM" + std::to_string(i)) + "/F.TXT", "f");
             ASSERT_EQ(s.run({"/MX", "C:\\LONGDIR1\\T", "D:\\T.MST"}).status, 3);
             fs::remove(s.c / "T/A.TXT");
             fs::copy(s.c / "LONGDIR1/T", s.c / "T/", fs::copy_options::recursive);
         },
         {"/SDTAWRB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {},
         2,
         "Compare completed, changes found.",
         false,
         [](Scene& s, const ExeResult&) {
             EXPECT_NE(
                 s.d.read("OUT.TXT").find("Kept directory C:\\T\\DIRNAM1\\DIRNAM2\\DIRNAM3\\DIRNAM4\\DIRNAM5"
                                          "\\DIRNAM6\\DIRNAM7\\DIRNAM8 (too deep for the master file's search path)"),
                 std::string::npos)
                 << s.d.read("OUT.TXT");
         }},
        // A link planted where the run writes: the file it names stays as it was.
        {"ALinkPlantedAtTheOutputPath",
         true,
         true,
         [](Scene& s) {
             s.create();
             s.scratch.write("target", "elsewhere");
             fs::create_symlink(s.scratch / "target", s.d / "OUT.TXT");
         },
         {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {},
         1,
         "ERROR - Unable to open output file.",
         false,
         [](Scene& s, const ExeResult&) { EXPECT_EQ(s.scratch.read("target"), "elsewhere"); }},
        {"ALinkPlantedAtTheMasterFileOfACreate",
         true,
         true,
         [](Scene& s) {
             s.scratch.write("target", "elsewhere");
             fs::create_symlink(s.scratch / "target", s.d / "T.MST");
         },
         {"/MX", "C:\\T", "D:\\T.MST"},
         {},
         1,
         "ERROR - Unable to create master file.",
         false,
         [](Scene& s, const ExeResult&) { EXPECT_EQ(s.scratch.read("target"), "elsewhere"); }},
        // Refused at once, never waited on.
        {"AFifoAsTheMasterFile",
         true,
         true,
         [](Scene& s) { mkfifo((s.d / "T.MST").c_str(), 0644); },
         {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"},
         {},
         1,
         "ERROR - Unable to open master file."},
    };
    return table;
}

struct Case {
    const Row* row;
    Exe exe;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.row->name << (c.exe.dos ? " DOS" : " OS/2"); }

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Row& row : rows()) {
#ifdef TRAVO_ASAN
        // A sanitizer reserves more address space than these limits allow:
        // such rows are the plain build's, which CI runs too.
        if (row.needs_plain_memory) continue;
#endif
        if (row.dos) out.push_back({&row, Exe{TRAVO_DOS_EXE, true}});
        if (row.os2) out.push_back({&row, Exe{TRAVO_OS2_EXE, false}});
    }
    return out;
}

class ProcessFaults : public testing::TestWithParam<Case> {};

TEST_P(ProcessFaults, EndInOrder) {
    const Row& row = *GetParam().row;
    Scene s(GetParam().exe);
    row.setup(s);
    if (testing::Test::HasFatalFailure()) return;
    const std::string tree_before = inventory(s.c.path());
    ExeResult res = s.run(row.args, row.limits);
    EXPECT_EQ(res.signal, 0);
    EXPECT_EQ(res.status, row.status) << res.screen << res.err;
    if (row.message && row.message_moved) {
        EXPECT_NE(res.screen.find(row.message), std::string::npos) << res.screen;
    } else if (row.message) {
        std::string padded = row.message;
        padded.resize(42, ' ');
        EXPECT_EQ(res.cells(15, 20, 42), padded) << res.screen;
    }
    if (row.status == 1) {
        std::string before = row.err_before ? s.program() + ": " + row.err_before + "\n" : std::string();
        std::string after = row.err_after ? s.program() + ": " + row.err_after + "\n" : std::string();
        EXPECT_EQ(unwrapped(res.err), before + s.program() + ": " + row.message + "\n" + after);
        EXPECT_TRUE(lines_within(res.err)) << res.err;
    } else if (!row.check) {
        EXPECT_EQ(res.err, "");
    }
    EXPECT_TRUE(fs::is_empty(s.r.path())) << inventory(s.r.path());
    EXPECT_EQ(inventory(s.c.path()), tree_before);
    EXPECT_EQ(s.c.read("SENTINEL.TXT"), "keep me");
    if (row.check) row.check(s, res);
}

// A break without a terminal, while the report is typed into a pipe that
// nobody reads: the write gives up, the run ends in order, and standard
// error tells the break.
class BreakWhileTyping : public testing::TestWithParam<Exe> {};

TEST_P(BreakWhileTyping, EndsTheRunInOrder) {
    Scene s(GetParam());
    s.create();
    for (int i = 0; i < 1000; ++i) s.c.write("T/E" + std::to_string(i) + ".TXT", "x");
    const std::string tree_before = inventory(s.c.path());
    int p[2];
    // Only the run's standard output: the test alone holds the reading end.
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    ExeLimits limits;
    limits.stdout_fd = p[1];
    pid_t pid = start_exe(s.exe.path, {"/SDTAW", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"}, s.env, s.start, s.scratch.path(),
                          limits);
    close(p[1]);
    // The pipe full: the run is in its view, its write waiting.
    const int capacity = fcntl(p[0], F_GETPIPE_SZ);
    int status = 0;
    for (;;) {
        int queued = 0;
        ASSERT_EQ(ioctl(p[0], FIONREAD, &queued), 0);
        if (queued >= capacity) break;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run ended before its report filled the pipe";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    close(p[0]);
    ExeResult res = exe_result(status, s.scratch.path());
    EXPECT_EQ(res.signal, 0);
    EXPECT_EQ(res.status, 1) << res.screen << res.err;
    EXPECT_NE(res.screen.find("INTERRUPT - Program aborted."), std::string::npos) << res.screen;
    EXPECT_EQ(res.err, s.program() + ": INTERRUPT - Program aborted.\n");
    EXPECT_TRUE(fs::is_empty(s.r.path())) << inventory(s.r.path());
    EXPECT_EQ(inventory(s.c.path()), tree_before);
}

INSTANTIATE_TEST_SUITE_P(Builds, BreakWhileTyping, both_executables(), executable_name);

INSTANTIATE_TEST_SUITE_P(Rows, ProcessFaults, testing::ValuesIn(cases()), [](const testing::TestParamInfo<Case>& i) {
    return std::string(i.param.row->name) + (i.param.exe.dos ? "Dos" : "Os2");
});

}  // namespace
}  // namespace travo::test
