// Entry of travo, the Linux command line on its own form of the core.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/status_screen.h"
#include "platform/host/host_fs.h"
#include "platform/host/long_path.h"
#include "platform/linux/command_line.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/run_plan.h"
#include "run/entry.h"

namespace {
using namespace travo;
using namespace travo::linux_cli;

// Ends with status 1 as error() does, but puts the usage text between the reason and the hint;
// main calls it only when parsing gave no command.
[[noreturn]] void usage_error(const std::string& why) {
    std::string text = "travo: " + why + "\n" + usage_text() + "Try 'travo --help' for more.\n";
    host::write_fully(2, text.data(), text.size());
    std::exit(1);
}

[[noreturn]] void error(const std::string& why) {
    std::string text = "travo: " + why + "\n";
    host::write_fully(2, text.data(), text.size());
    std::exit(1);
}

void print(const std::string& text) {
    if (!host::write_fully(1, text.data(), text.size())) error(std::string("standard output: ") + std::strerror(errno));
}

// The --json file: created or emptied, never through a link, only a
// regular file (or what standard output is).
int open_json(const std::string& target) {
    if (target == "-") return 1;
    struct stat st;
    // A target that does not exist fails the stat and passes on to the open, which creates it. A
    // FIFO is refused here, before an open for writing could block on it.
    if (host::stat_path(target, st, false) == 0 && !S_ISREG(st.st_mode))
        error("--json file '" + target + "' is not a regular file");
    int fd = host::open_path(target, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) error("--json file '" + target + "': " + std::strerror(errno));
    return fd;
}
}  // namespace

int main(int argc, char** argv) {
    Parsed parsed = parse_command_line(argc, argv);
    if (!parsed.command) usage_error(parsed.error);
    const Command& c = *parsed.command;
    if (c.verb == Verb::Help) {
        print(help_text());
        return 0;
    }
    if (c.verb == Verb::Version) {
        print(std::string("travo ") + kVersion + "\n");
        return 0;
    }
    // Descriptor 2, since the progress line goes to standard error; plan_run leaves progress off
    // where that is no terminal.
    Planned planned = plan_run(c, isatty(2) == 1);
    if (!planned.plan) error(planned.error);
    Plan& plan = *planned.plan;
    // The read-ahead takes its thread count where the other builds do.
    if (c.threads) setenv("TRAVO_THREADS", std::to_string(*c.threads).c_str(), 1);
    host::HostFs fs(plan.drives, plan.start_dir);
    LinuxPlatform platform(std::move(fs), plan.settings);
    // The platform keeps a pointer to rs and JsonLines a reference, so rs has to outlive both.
    static RunState rs;
    platform.attach(rs);
    if (plan.json) {
        // Opened only once plan_run has accepted the target, as O_TRUNC empties the file at once.
        // The callback wipes the progress line before each block goes out.
        auto json = std::make_unique<JsonLines>(open_json(*plan.json), rs, [&platform] { platform.clear_progress(); });
        // The raw pointer is taken before the move leaves json empty; the platform then owns the
        // sink that rs.records points at.
        rs.records = json.get();
        platform.set_json(std::move(json));
    }
    travo_main(rs, platform, plan.core_args);
}
