// The run's working files are its user's alone: the copy of a private
// master file on the fast drive is made with mode 0600, and stays so when a
// kill leaves it behind; travo keeps them in a directory of the user's own
// where other users share the fast drive's place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// A run whose standard output is a pipe already full that nobody reads:
// its first write there waits for good, after the working files are made.
struct HeldRun {
    pid_t pid = -1;
    int reader = -1;

    HeldRun(const std::string& exe, const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& cwd, const std::string& scratch) {
        int p[2];
        if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return;
        const std::string fill(4096, 'x');
        while (write(p[1], fill.data(), fill.size()) > 0) {}
        fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) & ~O_NONBLOCK);
        ExeLimits limits;
        limits.stdout_fd = p[1];
        // Under the umask most users have, which left the copy readable by all.
        const mode_t mask = umask(022);
        pid = start_exe(exe, args, env, cwd, scratch, limits);
        umask(mask);
        close(p[1]);
        reader = p[0];
    }
    // Until the file is there; false when the run ended first.
    bool wait_for(const std::function<bool()>& there) {
        for (int status; !there(); std::this_thread::sleep_for(std::chrono::milliseconds(1)))
            if (waitpid(pid, &status, WNOHANG) != 0) return false;
        return true;
    }
    void kill_it(const std::string& scratch) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(reader);
        exe_result(status, scratch);
    }
};

// The name the OS/2 form reserves for a process: its id's last six digits.
std::string os2_name(pid_t pid) {
    char name[8];
    std::snprintf(name, sizeof name, "%06d", static_cast<int>(pid % 1000000));
    return name;
}

class WorkingFiles : public testing::TestWithParam<Exe> {};

TEST_P(WorkingFiles, TheCopyOfAMasterFileIsTheOwnersAloneWhileTheRunWaitsAndAfterAKill) {
    TempDir c, d, r, scratch;
    std::map<std::string, std::string> env{
        {"TRAVO_DRIVES", "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO"}};
    c.write("T/A.TXT", "a");
    ASSERT_EQ(run_exe(GetParam().path, {"/MX", "C:\\T", "D:\\T.MST"}, env, c.path(), scratch.path()).status, 3);
    chmod((d / "T.MST").c_str(), 0600);
    chmod(d.path().c_str(), 0700);
    c.write("T/NEW.TXT", "an extra");
    // The report is typed once the compare has found a change, the copy
    // still there.
    HeldRun run(GetParam().path, {"/SDTAW", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"}, env, c.path(), scratch.path());
    const std::string master = d.read("T.MST");
    ASSERT_TRUE(run.wait_for([&] {
        Inventory now = take_inventory(r.path());
        return now.size() == 1 && now.begin()->second.data == master;
    })) << "the run ended before its copy was whole";
    Inventory ram = take_inventory(r.path());
    ASSERT_EQ(ram.size(), 1u);
    EXPECT_EQ(ram.begin()->second.type, 'f');
    EXPECT_EQ(ram.begin()->second.perm, 0600u) << ram.begin()->first;
    run.kill_it(scratch.path());
    Inventory left = take_inventory(r.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->second.perm, 0600u);
    EXPECT_EQ(left.begin()->second.data, master);
}

INSTANTIATE_TEST_SUITE_P(Builds, WorkingFiles, both_executables(), executable_name);

TEST(TravoWorkingFiles, LieInADirectoryOfTheUsersOwnWithModesThatKeepThemPrivate) {
    TempDir w, tmp, scratch;
    // Every place travo may choose is one that others share.
    chmod(tmp.path().c_str(), 01777);
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp.path()}};
    w.write("T/a.txt", "a");
    w.mkdir("m");
    ASSERT_EQ(run_exe(TRAVO_LINUX_EXE, {"create", "T", "-o", "m/T.mst"}, env, w.path(), scratch.path()).status, 0);
    chmod((w / "m/T.mst").c_str(), 0600);
    HeldRun run(TRAVO_LINUX_EXE, {"compare", "T", "-m", "m/T.mst"}, env, w.path(), scratch.path());
    const std::string own = "travo-" + std::to_string(geteuid());
    std::vector<std::string> found;
    // Looked for in each place travo may choose, and in a directory of the
    // user's own there.
    const bool made = run.wait_for([&] {
        for (const std::string& place : {std::string("/dev/shm"), tmp.path(), std::string("/tmp")})
            for (const std::string& dir : {place, place + "/" + own})
                if (fs::exists(dir + "/" + os2_name(run.pid))) found.push_back(dir);
        return !found.empty();
    });
    run.kill_it(scratch.path());
    ASSERT_TRUE(made) << "the run ended without a working copy";
    ASSERT_EQ(found.size(), 1u);
    const std::string file = found[0] + "/" + os2_name(run.pid);
    EXPECT_EQ(fs::path(found[0]).filename(), own) << file;
    struct stat dir, copy;
    ASSERT_EQ(lstat(found[0].c_str(), &dir), 0);
    ASSERT_EQ(lstat(file.c_str(), &copy), 0);
    EXPECT_TRUE(S_ISDIR(dir.st_mode));
    EXPECT_EQ(dir.st_mode & 07777, 0700u);
    EXPECT_EQ(dir.st_uid, geteuid());
    EXPECT_EQ(copy.st_mode & 07777, 0600u);
    unlink(file.c_str());
}

}  // namespace
}  // namespace travo::test
