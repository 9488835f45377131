// Runs one of the executables as a user would, in a session of its own
// (no controlling terminal), with its environment and the default handling
// of every signal, and collects what it left.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <grp.h>
#include <chrono>
#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/utf8_cells.h"

extern char** environ;

namespace travo::test {

struct ExeResult {
    int status = -1;
    int signal = 0;      // the signal that killed it, 0 when it exited
    std::string out;     // standard output
    std::string err;     // standard error
    std::string screen;  // the final screen: 25 text lines, 25 colour lines

    std::string screen_row(int row) const {
        size_t at = 0;
        for (int r = 1; r < row; ++r) at = screen.find('\n', at) + 1;
        return screen.substr(at, screen.find('\n', at) - at);
    }
    std::string colour_row(int row) const { return screen_row(row + 25); }
    // `count` cells of a screen row from a column (1-based).
    std::string cells(int row, int col, size_t count) const {
        std::string s = screen_row(row);
        size_t i = 0;
        for (int c = 1; c < col && i < s.size(); ++c) next_char(s, i);
        size_t j = i;
        for (size_t k = 0; k < count && j < s.size(); ++k) next_char(s, j);
        return s.substr(i, j - i);
    }
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In a sanitizer build a started program's report would only end it with
// status 1, which many checks accept: each run's reports go instead to a
// directory of its own in the scratch directory, the run ending with a
// status no check accepts, and a report or that status fails the test.
#ifdef TRAVO_SANITIZER_STATUS
constexpr int kSanitizerStatus = TRAVO_SANITIZER_STATUS;
inline std::string sanitizer_logs(const std::string& scratch) { return scratch + "/.sanitizer"; }

// The options for the child, after any the test runner was given (the last
// of a name counts); a user the run drops to can write the directory.
inline void send_sanitizer_reports(std::map<std::string, std::string>& vars, const std::string& scratch,
                                   std::optional<std::pair<uid_t, gid_t>> user) {
    const std::string logs = sanitizer_logs(scratch);
    mkdir(logs.c_str(), 0700);
    if (user) {
        struct stat st {};
        if (chown(logs.c_str(), user->first, user->second) != 0 || stat(scratch.c_str(), &st) != 0 ||
            chmod(scratch.c_str(), (st.st_mode & 07777) | S_IXOTH) != 0)
            ADD_FAILURE() << "the sanitizers' reports cannot be given a place user " << user->first << " can write";
    }
    const std::string ours = "exitcode=" + std::to_string(kSanitizerStatus) + ":log_path=" + logs + "/report";
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        std::string& v = vars[name];
        v = v.empty() ? ours : v + ":" + ours;
    }
}

// Fails the test with each report the run left, and with the sanitizers'
// status where no report could be written; the directory goes.
inline void check_sanitizer_reports(const std::string& scratch, int status, const std::string& err) {
    const std::string logs = sanitizer_logs(scratch);
    bool reported = false;
    if (DIR* d = opendir(logs.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
        for (const std::string& name : names) {
            ADD_FAILURE() << "a sanitizer reported in the started program (" << name << "):\n"
                          << slurp(logs + "/" + name);
            unlink((logs + "/" + name).c_str());
            reported = true;
        }
        rmdir(logs.c_str());
    }
    if (!reported && status == kSanitizerStatus)
        ADD_FAILURE() << "the started program ended with the sanitizers' status " << status
                      << " and left no report; its standard error:\n"
                      << err;
}
#endif

// Limits of the process, as prlimit sets them.
struct ExeLimits {
    long file_size = 0;          // > 0: writes beyond it fail (and raise SIGXFSZ)
    long address_space = 0;      // > 0: allocations beyond it fail
    bool stdout_closed = false;  // standard output a pipe whose reader is gone
    long stack = 0;              // > 0: the stack cannot grow beyond it
    int stdout_fd = -1;          // >= 0: standard output is this descriptor (a pipe the test holds)
    long open_files = 0;         // > 0: no more descriptors open at once
};

// Who runs it, and for how long at most.
struct ExeRunner {
    std::optional<std::pair<uid_t, gid_t>> user;  // run as this user (the test being root)
    int timeout_seconds = 0;                      // > 0: killed after this long, so a run without end fails
};

// Every signal as a fresh process gets it from a shell: default handling,
// nothing blocked, whatever the test runner had set.
inline void default_signals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &sa, nullptr);  // KILL and STOP refuse, harmlessly
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Starts the executable as run_exe runs it and gives its process id (also
// its process group's); exe_result collects what it left once it has ended.
inline pid_t start_exe(const std::string& exe, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& cwd,
                       const std::string& scratch, const ExeLimits& limits, const ExeRunner& runner = {}) {
    std::string out = scratch + "/.stdout", err = scratch + "/.stderr", screen = scratch + "/.screen";
    unlink(screen.c_str());
    // Everything the child needs is made before the fork: a test may run
    // executables from several threads, and after a fork only calls that
    // take no lock are safe (no allocation, no setenv).
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    vars.erase("TRAVO_DRIVES");
    vars["TRAVO_SCREEN"] = screen;
    for (auto& [k, v] : env) vars[k] = v;
#ifdef TRAVO_SANITIZER_STATUS
    send_sanitizer_reports(vars, scratch, runner.user);
#endif
    std::vector<std::string> env_text;
    for (auto& [k, v] : vars) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& kv : env_text) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A working directory deeper than one call takes is entered a piece at a time.
    std::vector<std::string> cwd_steps;
    for (size_t from = 0; from < cwd.size();) {
        size_t cut = cwd.size() - from < PATH_MAX ? std::string::npos : cwd.rfind('/', from + PATH_MAX - 1);
        if (cut == std::string::npos || cut <= from) cut = cwd.size();
        cwd_steps.push_back(cwd.substr(from, cut - from));
        from = cut + 1;
    }
    if (cwd_steps.empty()) cwd_steps.push_back(cwd);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        default_signals();
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int n = open("/dev/null", O_RDONLY);
        if (limits.stdout_fd >= 0) o = limits.stdout_fd;
        if (limits.stdout_closed) {
            int p[2];
            if (pipe(p) != 0) _exit(125);
            close(p[0]);
            o = p[1];
        }
        dup2(n, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (runner.user &&
            (setgroups(0, nullptr) != 0 || setgid(runner.user->second) != 0 || setuid(runner.user->first) != 0))
            _exit(125);
        for (const std::string& step : cwd_steps)
            if (chdir(step.c_str()) != 0) _exit(126);
        if (limits.file_size > 0) {
            rlimit lim{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (limits.stack > 0) {
            rlimit lim{static_cast<rlim_t>(limits.stack), static_cast<rlim_t>(limits.stack)};
            setrlimit(RLIMIT_STACK, &lim);
        }
        if (limits.open_files > 0) {
            rlimit lim{static_cast<rlim_t>(limits.open_files), static_cast<rlim_t>(limits.open_files)};
            setrlimit(RLIMIT_NOFILE, &lim);
        }
        if (limits.address_space > 0) {
            rlimit lim{static_cast<rlim_t>(limits.address_space), static_cast<rlim_t>(limits.address_space)};
            setrlimit(RLIMIT_AS, &lim);
        }
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// What a run started by start_exe left, `status` as waitpid gave it.
inline ExeResult exe_result(int status, const std::string& scratch) {
    ExeResult r;
    std::string out = scratch + "/.stdout", err = scratch + "/.stderr", screen = scratch + "/.screen";
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = slurp(out);
    r.err = slurp(err);
    r.screen = slurp(screen);
#ifdef TRAVO_SANITIZER_STATUS
    check_sanitizer_reports(scratch, r.status, r.err);
#endif
    unlink(out.c_str());
    unlink(err.c_str());
    unlink(screen.c_str());
    return r;
}

inline ExeResult run_exe(const std::string& exe, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& cwd,
                         const std::string& scratch, const ExeLimits& limits, const ExeRunner& runner = {}) {
    pid_t pid = start_exe(exe, args, env, cwd, scratch, limits, runner);
    int status = 0;
    bool killed = false;
    if (runner.timeout_seconds > 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(runner.timeout_seconds);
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
    } else {
        waitpid(pid, &status, 0);
    }
    ExeResult r = exe_result(status, scratch);
    if (killed) r.err += "\n[killed after " + std::to_string(runner.timeout_seconds) + " s]\n";
    // The run's own clean-up owns its working files: the exit-time net
    // having to remove one is a fault in every run.
    EXPECT_EQ(r.err.find("was left behind; removed at exit"), std::string::npos) << r.err;
    return r;
}

// file_size_limit > 0: writes beyond it fail, as on a full disk.
inline ExeResult run_exe(const std::string& exe, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& cwd,
                         const std::string& scratch, long file_size_limit = 0) {
    return run_exe(exe, args, env, cwd, scratch, ExeLimits{file_size_limit, 0, false});
}

}  // namespace travo::test
