// Runs an executable as run_exe does, optionally as another user (when the
// test runs as root) and with a time limit after which it is killed, so a
// run that walks without end fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {

struct RunAs {
    uid_t uid;
    gid_t gid;
};

struct RunLimits {
    std::optional<RunAs> user;  // none: as the test itself
    int timeout_seconds = 120;
    long file_size = 0;  // > 0: writes beyond it fail
};

inline ExeResult run_exe_limited(const std::string& exe, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env, const std::string& cwd,
                                 const std::string& scratch, const RunLimits& limits = {}) {
    ExeRunner runner;
    if (limits.user) runner.user = std::make_pair(limits.user->uid, limits.user->gid);
    runner.timeout_seconds = limits.timeout_seconds;
    return run_exe(exe, args, env, cwd, scratch, ExeLimits{limits.file_size, 0, false}, runner);
}

// Whether a child process that has dropped to the user passes the probe.
template <class Probe>
bool as_user(const RunAs& who, Probe probe) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0) _exit(1);
        _exit(geteuid() == who.uid && probe() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The user a test run as root drops to, and the executable where that user
// can run it.
struct Unprivileged {
    RunAs user;
    std::string exe;
};

// For a test run as root: nobody, and a copy of the executable that nobody
// can run. The build may lie where only root can enter (a checkout in a home
// of mode 700), so each executable is copied once, mode 0755, into a
// directory of mode 0755 that lasts as long as the test program. nullopt,
// the test failed, when there is no such user or the copy cannot be reached.
inline std::optional<Unprivileged> unprivileged_user(const std::string& exe) {
    const RunAs who{65534, 65534};
    if (!as_user(who, [] { return true; })) {
        ADD_FAILURE() << "a test run as root cannot drop to user " << who.uid;
        return std::nullopt;
    }
    static TempDir copies;
    static std::map<std::string, std::string> copied;
    auto [at, fresh] = copied.try_emplace(exe, copies / std::to_string(copied.size()));
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fresh) {
        fs::permissions(copies.path(), fs::perms(0755), ec);
        fs::create_directory(at->second, ec);
        fs::permissions(at->second, fs::perms(0755), ec);
        at->second += "/" + fs::path(exe).filename().string();
        fs::copy_file(exe, at->second, ec);
        if (ec) ADD_FAILURE() << "cannot copy " << exe << ": " << ec.message();
        fs::permissions(at->second, fs::perms(0755), ec);
    }
    const std::string& copy = at->second;
    if (!as_user(who, [&] { return access(copy.c_str(), X_OK) == 0; })) {
        ADD_FAILURE() << "user " << who.uid << " cannot run " << copy
                      << ": a directory above it bars the way (TMPDIR names where the tests' files go)";
        return std::nullopt;
    }
    return Unprivileged{who, copy};
}

// Whether a user can read, write and enter a directory (its parents may bar the way).
inline bool user_reaches(const RunAs& who, const std::string& dir) {
    return as_user(who, [&] { return access(dir.c_str(), R_OK | W_OK | X_OK) == 0; });
}

// Gives a whole tree to a user, links themselves and not their targets.
inline bool chown_tree(const std::string& root, const RunAs& who) {
    static RunAs target;
    target = who;
    return nftw(
               root.c_str(),
               [](const char* path, const struct stat*, int, FTW*) {
                   return lchown(path, target.uid, target.gid) == 0 ? 0 : -1;
               },
               32, FTW_PHYS) == 0;
}

// Gives a test's directory and all in it to the user, who must then reach
// it; false, the test failed, when a directory above it bars the way.
inline bool hand_over(const std::string& dir, const RunAs& who) {
    if (chown_tree(dir, who) && user_reaches(who, dir)) return true;
    ADD_FAILURE() << "user " << who.uid << " cannot reach " << dir
                  << ": a directory above it bars the way (TMPDIR names where the tests' files go)";
    return false;
}

}  // namespace travo::test
