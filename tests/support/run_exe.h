// Runs one of the executables as a user would, in a session of its own
// (no controlling terminal), with its environment, and collects what it left.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/utf8_cells.h"

namespace travo::test {

struct ExeResult {
    int status = -1;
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

// file_size_limit > 0: writes beyond it fail, as on a full disk.
inline ExeResult run_exe(const std::string& exe, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& cwd,
                         const std::string& scratch, long file_size_limit = 0) {
    ExeResult r;
    std::string out = scratch + "/.stdout", err = scratch + "/.stderr", screen = scratch + "/.screen";
    unlink(screen.c_str());
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int n = open("/dev/null", O_RDONLY);
        dup2(n, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (file_size_limit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        unsetenv("TRAVO_DRIVES");
        setenv("TRAVO_SCREEN", screen.c_str(), 1);
        for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    r.screen = slurp(screen);
    unlink(out.c_str());
    unlink(err.c_str());
    unlink(screen.c_str());
    return r;
}

}  // namespace travo::test
