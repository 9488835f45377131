#include "platform/host/interpreter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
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

// The operands of a command line: blanks inside double quotes belong to the
// operand, the quotes do not. False for a quote left open.
struct Operand {
    std::string text;
    bool quoted = false;
};
bool operands(std::string_view s, std::vector<Operand>& out) {
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) break;
        Operand op;
        bool open = false;
        for (; i < s.size() && (open || (s[i] != ' ' && s[i] != '\t')); ++i) {
            if (s[i] == '"') {
                open = !open;
                op.quoted = true;
            } else {
                op.text += s[i];
            }
        }
        if (open) return false;
        out.push_back(std::move(op));
    }
    return true;
}

// 0 when the program ran, else the error that kept it from starting.
int run_program(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    BreakKeyIgnored quiet;
    // The program's own ignored write signals are not the pager's.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t dfl;
    sigemptyset(&dfl);
    sigaddset(&dfl, SIGPIPE);
    sigaddset(&dfl, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return rc;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return 0;
}
}  // namespace

void Interpreter::run(const std::string& command) {
    std::vector<Operand> ops;
    if (!operands(command, ops)) ops.clear();
    std::string verb = ops.empty() || ops[0].quoted ? "" : upper_ascii(ops[0].text);
    if (verb == "COPY") {
        bool ok = ops.size() == 3 && fs.copy(ops[1].text, ops[2].text);
        console(ok ? "        1 file(s) copied\r\n" : "        0 file(s) copied\r\n");
        return;
    }
    bool piped = ops.size() == 4 && ops[2].text == "|" && !ops[2].quoted && upper_ascii(ops[3].text) == "MORE";
    if (verb == "TYPE" && (ops.size() == 2 || piped)) {
        // A pager writes its own prompts into a file or pipe that captures
        // the report, and from a background job it stops on the terminal:
        // there the report is typed as it stands.
        const bool paged = piped && may_page && may_page();
        const std::string& file = ops[1].text;
        Resolved r = fs.resolver().resolve(file);
        auto in = r.status == Lookup::Found ? fs.access().open(file, OpenMode::Read) : nullptr;
        if (!in) {
            console("File not found - " + file + "\r\n");
            return;
        }
        if (paged) {
            in.reset();
            std::vector<std::string> argv = words(pager && *pager ? pager : "more");
            if (argv.empty()) argv.push_back("more");
            argv.push_back(r.host);
            if (before_program) before_program();
            if (int rc = run_program(argv); rc != 0 && err)
                err("unable to start the pager " + argv[0] + ": " + std::strerror(rc));
            return;
        }
        // Standard output that takes no more (a closed pipe) ends the view.
        // On the heap, as the copy's: a stack that cannot grow ends with a signal.
        std::vector<char> buf(64 * 1024);
        for (long n; (n = in->read(buf.data(), buf.size())) > 0;)
            if (!out(std::string_view(buf.data(), static_cast<size_t>(n)))) break;
        return;
    }
    console("Bad command or file name\r\n");
}

}  // namespace travo::host
