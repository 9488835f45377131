#include "platform/linux/linux_platform.h"
#include "platform/linux/owner_names.h"

#include <unistd.h>

#include <cstring>

#include "platform/host/host_fs.h"
#include "platform/linux/linux_traits.h"
#include "platform/linux/name_escape.h"
#include "platform/linux/quoting.h"
#include "platform/linux/write_targets.h"

namespace travo::linux_cli {

std::string user_path(const Settings& s, std::string_view dos) {
    if (dos.size() <= 3) return s.dir;
    // The Linux form's names in the host's own bytes; a faithful master
    // file's are the host's already.
    std::string below = relative_path(dos, "C:\\");
    if (!s.os2_master) below = host_relative_path(below);
    return s.dir == "." ? below : s.dir + (s.dir.back() == '/' ? "" : "/") + below;
}

std::string travo_words(std::string_view line, const Settings& s) {
    std::string out(line);
    constexpr std::string_view option_r = "option R ";
    if (out.rfind(option_r, 0) == 0) out.replace(0, option_r.size(), "--remove-extras ");
    // A line that opens with a path of the tree names it as the user does.
    if (out.rfind("C:\\", 0) == 0) {
        for (std::string_view after : {" not removed: ", " cannot be read: ", ": reported missing", ": no digest: "}) {
            const size_t at = out.find(after);
            if (at == std::string::npos) continue;
            const bool dir = after == std::string_view(" cannot be read: ");
            return std::string(dir ? "directory " : "") + quoted(user_path(s, std::string_view(out).substr(0, at))) +
                   out.substr(at);
        }
    }
    return out;
}

std::string error_text(std::string_view message, const Settings& s, const std::string& dir, std::string_view why) {
    const std::string master = quoted(s.master);
    // A report nobody asked for is a working file of the run's.
    const std::string report = s.report_to_stdout ? "on standard output"
                               : s.report.empty() ? "kept as a working file in " + quoted(s.fast_dir)
                                                  : quoted(s.report);
    const std::string where = quoted(user_path(s, dir));
    const std::string because = why.empty() ? std::string() : ": " + std::string(why);
    struct Text {
        std::string_view core;
        std::string linux;
    };
    const Text texts[] = {
        {"ERROR - Invalid search path.", "directory " + quoted(s.dir) + " cannot be read"},
        {"ERROR - Unable to read directory.", "directory " + where + " cannot be read"},
        {"ERROR - Unable to open master file.", "master file " + master + " cannot be read"},
        {"ERROR - Unable to open temporary file.", "master file " + master + " cannot be copied to " + quoted(s.fast_dir)},
        {"ERROR - Unable to create master file.", "master file " + master + " cannot be written"},
        {"ERROR - Master file structure error.", master + " is not a master file, or it is damaged"},
        {"ERROR - File list ended prematurely.", master + " is damaged: its listings end too early"},
        {"ERROR - Unable to open output file.", "report " + report + " cannot be written" + because},
        {"ERROR - Unable to write output file.", "report " + report + " cannot be written" + because},
        {"ERROR - Output file is the master file.", "report " + report + " is the master file " + master},
        {"ERROR - Unable to allocate memory.", "out of memory"},
        {"ERROR - Path too long.", "a path below " + quoted(s.dir) + " is too long to record (over " +
                                      std::to_string((s.os2_master ? os2_traits() : linux_traits()).path_limit) +
                                      " bytes)"},
        {"ERROR - List item too long.", "a pattern is longer than 255 bytes"},
        {"ERROR - Argument too long.", "a pattern or a name is too long"},
        {"ERROR - Invalid list item.", "a pattern cannot be empty, hold a blank or be <=="},
        {"ERROR - Invalid fast drive.", "working files cannot be written in " + quoted(s.fast_dir)},
        {"INTERRUPT - Program aborted.", "interrupted"},
        {kRecordsUnwritable, "--json file " + s.json + " cannot be written" + because +
                                 ": --remove-extras stopped before the next removal"},
    };
    size_t end = message.find_last_not_of(' ');
    message = message.substr(0, end == std::string_view::npos ? 0 : end + 1);
    for (const Text& t : texts)
        if (message == t.core) return t.linux;
    // Any other: the core's text without its prefix.
    std::string rest(message);
    if (rest.rfind("ERROR - ", 0) == 0) rest.erase(0, 8);
    if (!rest.empty() && rest.back() == '.') rest.pop_back();
    if (!rest.empty() && rest[0] >= 'A' && rest[0] <= 'Z') rest[0] = static_cast<char>(rest[0] - 'A' + 'a');
    return rest;
}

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
    set_screen_shown(settings_.screen);
    set_quiet(settings_.quiet);
    if (settings_.os2_master)
        tell_user("master file " + quoted(settings_.master) +
                  " has no form line: read as travo-os2 reads it (OS/2 names, DOS wildcards, case ignored)");
}

// Keeps only a pointer, so rs must live as long as the platform. Descriptor 2 puts the progress
// line on standard error.
void LinuxPlatform::attach(const RunState& rs) {
    rs_ = &rs;
    if (settings_.progress) progress_.emplace(rs, 2);
}

// A limit of 0 counts as given, since the test is whether the optional holds a value; a dry run
// depends on this.
std::optional<long> LinuxPlatform::removal_limit() {
    if (settings_.removal_limit) return settings_.removal_limit;
    return Os2Platform::removal_limit();
}

// Names the option that set the limit, so the user knows what to change: "--max-remove 50", for
// example.
std::string LinuxPlatform::removal_limit_text(long limit) {
    if (!settings_.removal_limit) return Os2Platform::removal_limit_text(limit);
    return settings_.dry_run ? "--dry-run" : "--max-remove " + std::to_string(limit);
}

std::unique_ptr<TextStream> LinuxPlatform::open_text(const std::string& path, OpenMode mode) {
    const bool to_stdout = settings_.report_to_stdout && path == kStdoutReport;
    const bool to_stream = !settings_.report_stream.empty() && path == settings_.report_dos;
    if (mode == OpenMode::Write && (to_stdout || to_stream)) {
        poll();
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
        tell_at_exit(travo_words(line, settings_));
        return;
    }
    const std::string text = "travo: " + travo_words(line, settings_) + "\n";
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
    tell_user(std::string(name).append(rest));
}

void LinuxPlatform::tell_outcome_about(std::string_view name, std::string_view rest) {
    tell_outcome(std::string(name).append(rest));
}

void LinuxPlatform::report_failure(std::string_view message) {
    if (progress_) progress_->clear();
    std::string why = report_why_;
    if (report_reader_gone_)  // told only where a removal was to come
        why = "its reader has gone; --remove-extras stopped before the next removal";
    else if (report_error_ != 0)
        why = std::strerror(report_error_);
    const bool records = message.rfind(kRecordsUnwritable, 0) == 0;
    if (records) {
        json_failure_told_ = true;
        why = json_ && json_->reader_gone() ? "its reader has gone" : "";
    }
    const std::string text = error_text(message, settings_, rs_ ? rs_->walk_dir : std::string(), why);
    if (json_) json_->error(text, 1);
    // Where the screen is shown, the line comes below it once it is put back.
    if (settings_.screen) {
        tell_at_exit(text);
        return;
    }
    const std::string line = "travo: " + text + "\n";
    host::write_fully(2, line.data(), line.size());
}

// The core's console output serves as the clock of the progress line: nothing else here calls
// tick(), so a stretch without console text leaves the line as it was.
void LinuxPlatform::write_console(std::string_view text) {
    Os2Platform::write_console(text);
    if (progress_) progress_->tick();
}

// A create that ends with 3 has written its master file and becomes 0; a compare's 3 is passed on
// as it is.
int LinuxPlatform::linux_status(bool create, int status) {
    if (create && status == 3) return 0;
    return status;
}

void LinuxPlatform::exit_process(int status) {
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
    Os2Platform::exit_process(status);
}

}  // namespace travo::linux_cli
