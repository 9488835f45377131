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
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_exe.h"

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

// The user a root test run can drop to (nobody), when the system lets it
// and that user can run the executable where it lies.
inline std::optional<RunAs> unprivileged_user(const std::string& exe) {
    if (geteuid() != 0) return std::nullopt;
    RunAs who{65534, 65534};
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0) _exit(1);
        _exit(geteuid() == who.uid && access(exe.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return who;
}

// Whether a user can read, write and enter a directory (its parents may bar the way).
inline bool user_reaches(const RunAs& who, const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0) _exit(1);
        _exit(access(dir.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

}  // namespace travo::test
