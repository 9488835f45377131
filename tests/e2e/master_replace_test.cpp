// A create over an existing master file, end to end in both builds: the new
// file takes the old one's place only when whole. A failure leaves drive D
// (the master files) exactly as it was, a kill leaves the old master file
// and at most the new one cut short beside it, and drive C (the tree and a
// sentinel beside it) never changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "e2e/executables.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kCreate = {"/MX", "C:\\T", "D:\\T.MST"};

class MasterReplace : public testing::TestWithParam<Exe> {
protected:
    MasterReplace() {
        env["TRAVO_DRIVES"] = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
        c.write("SENTINEL.TXT", "keep me");
        c.write("T/A.TXT", "a");
    }
    ExeResult run(const std::vector<std::string>& args, const ExeLimits& limits = {}) {
        return run_exe(GetParam().path, args, env, c.path(), scratch.path(), limits);
    }
    void files(int from, int to) {
        for (int i = from; i < to; ++i) close(creat((c / ("T/F" + std::to_string(i) + ".TXT")).c_str(), 0644));
    }
    std::string program() const { return fs::path(GetParam().path).filename().string(); }

    TempDir c, d, r, scratch;
    std::map<std::string, std::string> env;
};

struct Refusal {
    const char* name;
    std::function<void(MasterReplace&, TempDir& d)> setup;
    long file_size;
};

TEST_P(MasterReplace, AFailedCreateLeavesTheOldMasterFileAndNothingBesideIt) {
    const Refusal rows[] = {
        {"a file-size limit while writing", [](MasterReplace&, TempDir&) {}, 8000},
        {"a read-only master file", [](MasterReplace&, TempDir& d) { chmod((d / "T.MST").c_str(), 0444); }, 0},
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(d.path());
        fs::create_directory(d.path());
        ASSERT_EQ(run(kCreate).status, 3);
        files(0, 400);  // a master file beyond the limit
        row.setup(*this, d);
        const Inventory masters = take_inventory(d.path()), tree = take_inventory(c.path());
        ExeResult res = run(kCreate, ExeLimits{row.file_size, 0, false});
        EXPECT_EQ(res.signal, 0);
        EXPECT_EQ(res.status, 1);
        EXPECT_EQ(res.err, program() + ": ERROR - Unable to create master file.\n");
        InventoryDiff on_d = diff_inventories(masters, take_inventory(d.path()));
        EXPECT_TRUE(on_d.empty()) << on_d.text();
        InventoryDiff on_c = diff_inventories(tree, take_inventory(c.path()));
        EXPECT_TRUE(on_c.empty()) << on_c.text();
        EXPECT_TRUE(fs::is_empty(r.path()));
    }
}

TEST_P(MasterReplace, ARecreateKeepsTheModeAndLeavesHardLinksTheOldContent) {
    ASSERT_EQ(run(kCreate).status, 3);
    const std::string old = d.read("T.MST");
    chmod((d / "T.MST").c_str(), 0640);
    ASSERT_EQ(link((d / "T.MST").c_str(), (d / "OLD.MST").c_str()), 0);
    c.write("T/NEW.TXT", "new");
    const Inventory tree = take_inventory(c.path());
    ASSERT_EQ(run(kCreate).status, 3);
    Inventory after = take_inventory(d.path());
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(after["T.MST"].perm, 0640u);
    EXPECT_NE(after["T.MST"].data.find("NEW.TXT"), std::string::npos) << after["T.MST"].data;
    EXPECT_EQ(after["OLD.MST"].data, old);
    EXPECT_TRUE(diff_inventories(tree, take_inventory(c.path())).empty());
}

// A file of the user's own at the master file's path is no old master file:
// refused with status 1 and left byte for byte, unless TRAVO_FORCE=1.
TEST_P(MasterReplace, AFileThatIsNotAMasterFileIsWrittenOverOnlyWithTravoForce) {
    d.write("NOTES.TXT", "my notes\r\n");
    const Inventory masters = take_inventory(d.path()), tree = take_inventory(c.path());
    ExeResult res = run({"/MX", "C:\\T", "D:\\NOTES.TXT"});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, program() + ": D:\\NOTES.TXT is not a master file: TRAVO_FORCE=1 writes over it\n" + program() +
                           ": ERROR - Unable to create master file.\n");
    InventoryDiff on_d = diff_inventories(masters, take_inventory(d.path()));
    EXPECT_TRUE(on_d.empty()) << on_d.text();
    EXPECT_TRUE(diff_inventories(tree, take_inventory(c.path())).empty());
    env["TRAVO_FORCE"] = "yes";  // only 1 forces
    EXPECT_EQ(run({"/MX", "C:\\T", "D:\\NOTES.TXT"}).status, 1);
    EXPECT_EQ(d.read("NOTES.TXT"), "my notes\r\n");
    env["TRAVO_FORCE"] = "1";
    EXPECT_EQ(run({"/MX", "C:\\T", "D:\\NOTES.TXT"}).status, 3);
    EXPECT_EQ(d.read("NOTES.TXT").rfind("!SUBTREE!\r\n", 0), 0u);
}

// A master file new to its name gets the mode any new file gets; only
// while it is being written is it the owner's alone.
TEST_P(MasterReplace, ANewMasterFileGetsTheModeOfANewFile) {
    const mode_t before = umask(027);
    ExeResult res = run(kCreate);
    umask(before);
    ASSERT_EQ(res.status, 3) << res.err;
    EXPECT_EQ(take_inventory(d.path())["T.MST"].perm, 0640u);
}

// The entries of drive D other than the master file.
std::vector<std::string> strays(const TempDir& d) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(d.path(), ec))
        if (e.path().filename() != "T.MST") names.push_back(e.path().filename().string());
    return names;
}

TEST_P(MasterReplace, AKillMidwayLeavesTheOldMasterFileAndAtMostTheNewOneCutShort) {
    ASSERT_EQ(run(kCreate).status, 3);
    // The run is killed once the new file beside the old one holds its first
    // bytes. Should a run end before that is seen, a larger tree is tried.
    int total = 0;
    bool midway = false;
    for (int round = 0; round < 4 && !midway; ++round) {
        const int more = 20'000 << round;
        files(total, total + more);
        total += more;
        chmod((d / "T.MST").c_str(), 0644);
        const Inventory tree = take_inventory(c.path()), masters = take_inventory(d.path());
        // Under the umask most users have: the new file is private anyway.
        const mode_t mask = umask(022);
        pid_t pid = start_exe(GetParam().path, kCreate, env, c.path(), scratch.path(), {});
        umask(mask);
        int status = 0;
        for (;;) {
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            std::vector<std::string> beside = strays(d);
            std::error_code gone;  // it may have been renamed since
            if (!beside.empty() && fs::file_size(d / beside[0], gone) > 0 && !gone) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        exe_result(status, scratch.path());
        EXPECT_TRUE(diff_inventories(tree, take_inventory(c.path())).empty());
        if (WIFEXITED(status)) {
            // It ended first: the whole new file, alone.
            EXPECT_EQ(WEXITSTATUS(status), 3);
            EXPECT_TRUE(strays(d).empty());
            continue;
        }
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        Inventory after = take_inventory(d.path());
        if (after["T.MST"] != masters.at("T.MST")) {
            // Killed after the rename: the whole new file, alone.
            EXPECT_TRUE(strays(d).empty());
            continue;
        }
        midway = true;
        std::vector<std::string> beside = strays(d);
        ASSERT_EQ(beside.size(), 1u);
        const InventoryEntry& cut = after[beside[0]];
        EXPECT_EQ(cut.type, 'f');
        // The owner's alone while it is written; given the master file's
        // mode only once whole, right before it takes the master file's name.
        const std::string root_end = "// End of C:\\T\\ Marker\r\n";
        const bool whole = cut.data.size() >= root_end.size() &&
                           cut.data.compare(cut.data.size() - root_end.size(), root_end.size(), root_end) == 0;
        if (!whole) {
            EXPECT_EQ(cut.perm, 0600u);
        }
        EXPECT_TRUE(cut.perm == 0600u || cut.perm == after["T.MST"].perm) << cut.perm;
        EXPECT_EQ(cut.data.rfind("!SUBTREE!\r\n", 0), 0u);
        // The name is one the build makes its reserved names by.
        if (GetParam().dos)
            EXPECT_EQ(beside[0], "AA.AAA");
        else
            EXPECT_EQ(beside[0], [&] {
                char name[8];
                std::snprintf(name, sizeof name, "%06d", static_cast<int>(pid % 1000000));
                return std::string(name);
            }());
    }
    EXPECT_TRUE(midway) << "every run ended before it could be killed midway";
}

// A break that comes once the new file has the master file's name, while its
// directory is synced: the create has succeeded, and its status says so.
TEST(MasterReplaceBreak, ABreakAfterTheRenameEndsTheCreateWithItsStatusOfSuccess) {
    struct Row {
        const char* exe;
        int status;
    };
    const Row rows[] = {{TRAVO_DOS_EXE, 3}, {TRAVO_OS2_EXE, 3}, {TRAVO_LINUX_EXE, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exe);
        TempDir c, d, r, scratch;
        c.write("SENTINEL.TXT", "keep me");
        c.write("T/A.TXT", "a");
        const bool linux_cli = std::string(row.exe) == TRAVO_LINUX_EXE;
        const std::vector<std::string> args =
            linux_cli ? std::vector<std::string>{"create", "T", "-o", d / "T.MST"} : kCreate;
        std::map<std::string, std::string> env;
        if (!linux_cli) env["TRAVO_DRIVES"] = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
        ASSERT_EQ(run_exe(row.exe, args, env, c.path(), scratch.path()).status, row.status);
        c.write("T/NEW.TXT", "new");
        const Inventory tree = take_inventory(c.path());
        env["LD_PRELOAD"] = TRAVO_BREAK_AFTER_RENAME;
        // The preloaded library comes before a sanitizer's runtime.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        env["BREAK_AFTER_RENAME_MARK"] = scratch / "broken";
        const ExeResult res = run_exe(row.exe, args, env, c.path(), scratch.path());
        EXPECT_TRUE(scratch.exists("broken"));
        EXPECT_EQ(res.signal, 0);
        EXPECT_EQ(res.status, row.status) << res.err;
        EXPECT_EQ(res.err.find("INTERRUPT"), std::string::npos) << res.err;
        EXPECT_EQ(res.err.find("interrupted"), std::string::npos) << res.err;
        EXPECT_NE(res.screen.find("Master file ready."), std::string::npos) << res.screen;
        const Inventory masters = take_inventory(d.path());
        ASSERT_EQ(masters.size(), 1u);
        EXPECT_NE(masters.begin()->second.data.find("NEW.TXT"), std::string::npos);
        EXPECT_TRUE(diff_inventories(tree, take_inventory(c.path())).empty());
        EXPECT_TRUE(fs::is_empty(r.path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, MasterReplace, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
