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
#include "frontends/linux/command_line.h"
#include "frontends/linux/linux_platform.h"
#include "frontends/linux/run_plan.h"
#include "frontends/linux/text_report.h"
#include "frontends/linux/write_targets.h"
#include "platform/host/host_fs.h"
#include "platform/host/long_path.h"
#include "platform/host/read_ahead.h"
#include "platform/host/std_streams.h"
#include "run/entry.h"

namespace {
using namespace travo;
using namespace travo::linux_cli;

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

// Help and version: a reader that has read enough (| head) is no failure.
void print(const std::string& text) {
    if (!host::write_fully(1, text.data(), text.size()) && !reader_gone(errno))
        error(std::string("standard output: ") + std::strerror(errno));
}

// The --json file: a regular file created or emptied, never through a
// link; or a device or a pipe, written as it is; or standard output.
int open_json(const Plan& plan) {
    const std::string& target = *plan.json;
    if (target == "-") return 1;
    const std::string& named = plan.settings.json;  // as typed, quoted
    std::string why;
    if (plan.json_stream) {
        int fd = open_stream_target(target, why);
        if (fd < 0) error("--json file " + named + " cannot be written: " + why);
        return fd;
    }
    struct stat st;
    if (host::stat_path(target, st, false) == 0 && !S_ISREG(st.st_mode))
        error("--json file " + named + " cannot be written: " + why_not_writable(target));
    int fd = host::open_path(target, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) error("--json file " + named + " cannot be written: " + std::strerror(errno));
    return fd;
}
RunLine run_line(const Command& c, const Plan& plan) {
    RunLine r;
    r.version = kVersion;
    r.started = iso_local_time(time(nullptr));
    r.dir = plan.start_dir;
    r.master = plan.settings.master_host;
    r.checks = c.checks;
    r.dir_dates = !c.no_dir_dates, r.dots = c.dots;
    r.remove_extras = c.remove_extras, r.dry_run = c.dry_run, r.force = c.force;
    if (c.remove_extras) r.max_remove = c.max_remove;
    r.threads = host::read_ahead_threads(c.threads);
    if (plan.diff) {
        // Two files read, no tree: nothing is read ahead.
        r.dir.clear();
        r.new_master = plan.settings.new_master_host;
        r.threads = 0;
    }
    return r;
}
}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed 1 or 2 would be taken by the
    // --json file, which would then receive the report or the messages.
    if (!host::open_closed_std_streams()) return 1;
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
    Planned planned = c.verb == Verb::Diff ? plan_diff(c, isatty(2) == 1) : plan_run(c, isatty(2) == 1);
    if (!planned.plan) error(planned.error);
    Plan& plan = *planned.plan;
    if (c.verbose && !plan.settings.fast_dir_note.empty()) {
        const std::string note = "travo: " + plan.settings.fast_dir_note + "\n";
        host::write_fully(2, note.data(), note.size());
    }
    host::HostFs fs(plan.drives, plan.start_dir);
    LinuxPlatform platform(std::move(fs), plan.settings);
    static RunState rs;
    platform.attach(rs);
    // travo's own report unless the classic one is asked for.
    static std::optional<TextReport> text;
    if (c.verb != Verb::Create && c.format == ReportFormat::Text) {
        text.emplace(TextReportSetup{plan.diff ? std::string() : plan.start_dir, plan.settings.master_host, c.verbose,
                                     !plan.settings.os2_master,
                                     plan.diff ? plan.settings.new_master_host : std::string()});
        rs.asked.layout = &*text;
    }
    if (plan.json) {
        auto json = std::make_unique<JsonLines>(open_json(plan), rs, [&platform] { platform.clear_progress(); });
        json->start(run_line(c, plan));
        rs.asked.records = json.get();
        platform.set_json(std::move(json));
    }
    const int status = plan.diff ? travo_diff(rs, platform, *plan.diff) : travo_run(rs, platform, plan.request);
    return platform.end_process(status);
}
