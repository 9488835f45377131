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
};

inline ExeResult run_exe_limited(const std::string& exe, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env, const std::string& cwd,
                                 const std::string& scratch, const RunLimits& limits = {}) {
    ExeResult r;
    std::string out = scratch + "/.stdout", err = scratch + "/.stderr", screen = scratch + "/.screen";
    unlink(screen.c_str());
    // Everything the child needs is made before the fork: other threads of
    // the test may hold the allocator's locks at that moment.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    vars.erase("TRAVO_DRIVES");
    vars["TRAVO_SCREEN"] = screen;
    for (auto& [k, v] : env) vars[k] = v;
    std::vector<std::string> env_text;
    for (auto& [k, v] : vars) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& kv : env_text) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int n = open("/dev/null", O_RDONLY);
        dup2(n, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (limits.user) {
            if (setgroups(0, nullptr) != 0 || setgid(limits.user->gid) != 0 || setuid(limits.user->uid) != 0)
                _exit(125);
        }
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeout_seconds);
    bool killed = false;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0) {
            status = 0;
            break;
        }
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);  // its own session and process group
            kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    if (killed) r.err += "\n[killed after " + std::to_string(limits.timeout_seconds) + " s]\n";
    r.screen = slurp(screen);
    unlink(out.c_str());
    unlink(err.c_str());
    unlink(screen.c_str());
    return r;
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
