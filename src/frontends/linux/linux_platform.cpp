#include "frontends/linux/linux_platform.h"
#include "frontends/linux/owner_names.h"

#include "compare/diff_masters.h"

#include <unistd.h>

#include <cstring>

#include "platform/host/host_fs.h"
#include "frontends/linux/linux_traits.h"
#include "frontends/linux/linux_words.h"
#include "frontends/linux/name_escape.h"
#include "frontends/linux/quoting.h"
#include "frontends/linux/write_targets.h"

namespace travo::linux_cli {

namespace {
// travo's own form lists each entry's properties, and a digest where the run takes one.
host::NameRule rule_of(const Settings& s) {
    if (s.os2_master) return host::os2_name_rule();
    host::NameRule rule = linux_name_rule();
    rule.props = true;
    rule.digest = s.digest;
    return rule;
}
}  // namespace

std::optional<std::string> LinuxPlatform::user_name(uint32_t uid) { return owner_name(uid); }
std::optional<std::string> LinuxPlatform::group_name(uint32_t gid) { return linux_cli::group_name(gid); }

LinuxPlatform::LinuxPlatform(host::HostFs fs, Settings settings)
    : Os2Platform(std::move(fs), settings.os2_master ? os2_traits() : linux_traits(), rule_of(settings)),
      settings_(std::move(settings)) {
    set_program_name("travo");
    host_console().set_shown(settings_.screen);
    host_console().set_help_hint("Enter travo --help for help");
    // Each write to the screen counts for the progress line.
    host_console().set_after_write([this] {
        if (progress_) progress_->tick();
    });
    set_quiet(settings_.quiet);
    if (settings_.os2_master && settings_.diff)
        tell_user("master files " + quoted(settings_.master) + " and " + quoted(settings_.new_master) +
                  " have no form line: read as travo-os2 reads them (OS/2 names, case ignored)");
    else if (settings_.os2_master)
        tell_user("master file " + quoted(settings_.master) +
                  " has no form line: read as travo-os2 reads it (OS/2 names, DOS wildcards, case ignored)");
}

void LinuxPlatform::attach(const RunState& rs) {
    rs_ = &rs;
    if (settings_.progress) progress_.emplace(rs, 2);
}

std::optional<long> LinuxPlatform::removal_limit() {
    if (settings_.removal_limit) return settings_.removal_limit;
    return Os2Platform::removal_limit();
}

std::string LinuxPlatform::removal_limit_text(long limit) {
    if (!settings_.removal_limit) return Os2Platform::removal_limit_text(limit);
    return settings_.dry_run ? "--dry-run" : "--max-remove " + std::to_string(limit);
}

std::unique_ptr<TextStream> LinuxPlatform::open_text(const std::string& path, OpenMode mode) {
    const bool to_stdout = settings_.report_to_stdout && path == kStdoutReport;
    const bool to_stream = !settings_.report_stream.empty() && path == settings_.report_dos;
    if (mode == OpenMode::Write && (to_stdout || to_stream)) {
        int fd = 1;
        if (to_stream && (fd = open_stream_target(settings_.report_stream, report_why_)) < 0) return nullptr;
        return std::make_unique<TextStream>(
            std::make_unique<StreamChannel>(fd, to_stream, report_reader_gone_, report_error_,
                                            [this] { clear_progress(); }),
            mode);
    }
    auto stream = Os2Platform::open_text(path, mode);
    if (!stream && mode == OpenMode::Write && !settings_.report_host.empty() && path == settings_.report_dos)
        report_why_ = why_not_writable(settings_.report_host);
    return stream;
}

void LinuxPlatform::clear_progress() {
    if (progress_) progress_->clear();
}

// One line a message, as Unix tools write them for grep and for logs: the
// faithful builds lay theirs out within the 80 columns of a screen.
void LinuxPlatform::tell_user(std::string_view line) {
    if (settings_.quiet) return;
    tell_outcome(line);
}

void LinuxPlatform::tell_outcome(std::string_view line) {
    if (progress_) progress_->clear();
    if (settings_.screen) {
        tell_at_exit(std::string(line));
        return;
    }
    const std::string text = "travo: " + std::string(line) + "\n";
    host::write_fully(2, text.data(), text.size());
}

std::vector<std::string> LinuxPlatform::unchecked_lines(long count) {
    // What the OS/2 form cannot list is what a master file cannot carry.
    return {std::to_string(count) + (count == 1 ? " name" : " names") +
            " left out, neither recorded nor checked: longer than 255 bytes, holding a control character or one of "
            "\\ : * ? \" < > |, or equal but for case to a name beside it"};
}

// A path of the tree is named as the user names it, in travo's words.
void LinuxPlatform::tell_user_about(std::string_view name, std::string_view rest) {
    tell_user(quoted(user_path(settings_, name)).append(rest));
}

void LinuxPlatform::tell_outcome_about(std::string_view name, std::string_view rest) {
    tell_outcome(quoted(user_path(settings_, name)).append(rest));
}

void LinuxPlatform::tell_dir_left_out(std::string_view dir) {
    tell_outcome("directory " + quoted(user_path(settings_, dir)) + " cannot be read: recorded, what it holds left out");
}

void LinuxPlatform::report_failure(const Failure& failure) {
    if (progress_) progress_->clear();
    std::string why = report_why_;
    if (report_reader_gone_)  // told only where a removal was to come
        why = "its reader has gone; --remove-extras stopped before the next removal";
    else if (report_error_ != 0)
        why = std::strerror(report_error_);
    const bool records = failure.message == Message::RecordsUnwritable;
    if (records) {
        json_failure_told_ = true;
        why = json_ && json_->reader_gone() ? "its reader has gone" : "";
    }
    // A diff's failure in a master file names the one it was met in.
    Settings named = settings_;
    if (settings_.diff && rs_ && rs_->master_path == settings_.new_master_dos && failure.message != Message::DiffOfDepths)
        named.master = settings_.new_master;
    const std::string text = failure_words(failure, named, why);
    if (json_) json_->error(text, 1);
    // Where the screen is shown, the line comes below it once it is put back.
    if (settings_.screen) {
        tell_at_exit(text);
        return;
    }
    const std::string line = "travo: " + text + "\n";
    host::write_fully(2, line.data(), line.size());
}

int LinuxPlatform::linux_status(bool create, int status) {
    if (create && status == 3) return 0;
    return status;
}

int LinuxPlatform::end_process(int status) {
    if (progress_) progress_->clear();
    progress_.reset();
    if (settings_.create && status == 4)
        tell_user("master file " + quoted(settings_.master) + " exists: --keep left it as it was");
    // A master file written without what unreadable directories hold, or
    // without a digest asked for, is a snapshot a script must not take for
    // whole.
    const bool incomplete =
        settings_.create && status == 3 && rs_ && (rs_->unreadable > 0 || rs_->undigested > 0);
    status = incomplete ? 2 : linux_status(settings_.create, status);
    // Extras found and none removed as asked: a script tells it from a
    // plain change, as it tells --keep's refusal from a create.
    if (!settings_.create && status == 2 && rs_ && rs_->removal_refused != RemovalRefusal::None) status = 4;
    if (json_ && !json_->finish(status, unchecked_names())) {
        const char line[] = "travo: the --json file cannot be written\n";
        if (!json_failure_told_) host::write_fully(2, line, sizeof line - 1);
        status = 1;
    }
    return Os2Platform::end_process(status);
}

}  // namespace travo::linux_cli
