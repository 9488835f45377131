#include "platform/host/interpreter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "platform/host/break_signal.h"
#include "platform/host/dos_names.h"

extern char** environ;

namespace travo::host {

namespace {
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) w.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

void run_program(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    BreakKeyIgnored quiet;
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
}  // namespace

void Interpreter::run(const std::string& command) {
    std::vector<std::string> w = words(command);
    std::string verb = w.empty() ? "" : upper_ascii(w[0]);
    if (verb == "COPY") {
        bool ok = w.size() == 3 && fs.copy(w[1], w[2]);
        console(ok ? "        1 file(s) copied\r\n" : "        0 file(s) copied\r\n");
        return;
    }
    bool paged = w.size() == 4 && w[2] == "|" && upper_ascii(w[3]) == "MORE";
    if (verb == "TYPE" && (w.size() == 2 || paged)) {
        Resolved r = fs.resolve(w[1]);
        auto in = r.status == Lookup::Found ? fs.open(w[1], OpenMode::Read) : nullptr;
        if (!in) {
            console("File not found - " + w[1] + "\r\n");
            return;
        }
        if (paged) {
            in.reset();
            std::vector<std::string> argv = words(pager && *pager ? pager : "more");
            if (argv.empty()) argv.push_back("more");
            argv.push_back(r.host);
            if (before_program) before_program();
            run_program(argv);
            return;
        }
        char buf[64 * 1024];
        for (long n; (n = in->read(buf, sizeof buf)) > 0;) out(std::string_view(buf, static_cast<size_t>(n)));
        return;
    }
    console("Bad command or file name\r\n");
}

}  // namespace travo::host
