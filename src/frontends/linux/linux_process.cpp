#include "frontends/linux/linux_process.h"

#include <unistd.h>

#include <cstring>

#include "compare/diff_masters.h"
#include "frontends/linux/linux_words.h"
#include "frontends/linux/owner_names.h"
#include "frontends/linux/quoting.h"
#include "frontends/linux/write_targets.h"
#include "platform/host/dos_names.h"

namespace travo::linux_cli {

LinuxProcess::LinuxProcess(host::HostFs& fs, host::HostConsole& console, const FormTraits& traits, Settings settings)
    : HostProcess(fs, console, traits), settings_(std::move(settings)) {
    set_quiet(settings_.quiet);
}

void LinuxProcess::tick() {
    if (progress_) progress_->tick();
}

std::optional<std::string> LinuxProcess::user_name(uint32_t uid) { return owner_name(uid); }
std::optional<std::string> LinuxProcess::group_name(uint32_t gid) { return linux_cli::group_name(gid); }


void LinuxProcess::attach(const RunState& rs) {
    rs_ = &rs;
    if (settings_.progress) progress_.emplace(rs, 2);
}

std::optional<long> LinuxProcess::removal_limit() {
    if (settings_.removal_limit) return settings_.removal_limit;
    return HostProcess::removal_limit();
}

std::string LinuxProcess::removal_limit_text(long limit) {
    if (!settings_.removal_limit) return HostProcess::removal_limit_text(limit);
    return settings_.dry_run ? "--dry-run" : "--max-remove " + std::to_string(limit);
}


void LinuxProcess::clear_progress() {
    if (progress_) progress_->clear();
}

// One line a message, as Unix tools write them for grep and for logs: the
// faithful builds lay theirs out within the 80 columns of a screen.
void LinuxProcess::tell_user(std::string_view line) {
    if (settings_.quiet) return;
    tell_outcome(line);
}

void LinuxProcess::tell_outcome(std::string_view line) {
    if (progress_) progress_->clear();
    if (settings_.screen) {
        tell_at_exit(std::string(line));
        return;
    }
    const std::string text = "travo: " + std::string(line) + "\n";
    host::write_fully(2, text.data(), text.size());
}

std::vector<std::string> LinuxProcess::unchecked_lines(long count) {
    // What the OS/2 form cannot list is what a master file cannot carry.
    return {std::to_string(count) + (count == 1 ? " name" : " names") +
            " left out, neither recorded nor checked: longer than " + std::to_string(host::kLongNameMost) +
            " bytes, holding a control character or one of "
            "\\ : * ? \" < > |, or equal but for case to a name beside it"};
}

// A path of the tree is named as the user names it, in travo's words.
void LinuxProcess::tell_user_about(std::string_view name, std::string_view rest) {
    tell_user(quoted(user_path(settings_, name)).append(rest));
}

void LinuxProcess::tell_outcome_about(std::string_view name, std::string_view rest) {
    tell_outcome(quoted(user_path(settings_, name)).append(rest));
}

void LinuxProcess::tell_dir_left_out(std::string_view dir) {
    tell_outcome("directory " + quoted(user_path(settings_, dir)) +
                 " cannot be read: recorded, what it holds left out");
}

void LinuxProcess::report_failure(const Failure& failure) {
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
    if (settings_.diff && rs_ && rs_->asked.master_path == settings_.new_master_dos &&
        failure.message != Message::DiffOfDepths)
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

int LinuxProcess::linux_status(bool create, int status) {
    if (create && status == 3) return 0;
    return status;
}

int LinuxProcess::end_process(int status) {
    if (progress_) progress_->clear();
    progress_.reset();
    if (settings_.create && status == 4)
        tell_user("master file " + quoted(settings_.master) + " exists: --keep left it as it was");
    // A master file written without what unreadable directories hold, or
    // without a digest asked for, is a snapshot a script must not take for
    // whole.
    const bool incomplete =
        settings_.create && status == 3 && rs_ && (rs_->counts.unreadable > 0 || rs_->counts.undigested > 0);
    status = incomplete ? 2 : linux_status(settings_.create, status);
    // Extras found and none removed as asked: a script tells it from a
    // plain change, as it tells --keep's refusal from a create.
    if (!settings_.create && status == 2 && rs_ && rs_->counts.removal_refused != RemovalRefusal::None) status = 4;
    if (json_ && !json_->finish(status, unchecked_names())) {
        const char line[] = "travo: the --json file cannot be written\n";
        if (!json_failure_told_) host::write_fully(2, line, sizeof line - 1);
        status = 1;
    }
    return HostProcess::end_process(status);
}

}  // namespace travo::linux_cli
