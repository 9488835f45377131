#include "platform/linux/linux_platform.h"

#include <unistd.h>

#include "platform/host/host_fs.h"
#include "platform/linux/linux_traits.h"

namespace travo::linux_cli {

namespace {
// Standard output as the report's channel; the progress line, on the same
// terminal, is taken away before each block.
class StdoutChannel : public ByteChannel {
public:
    explicit StdoutChannel(std::optional<Progress>& progress) : progress_(progress) {}
    long read(char*, size_t) override { return -1; }
    bool write(const char* buf, size_t n) override {
        if (progress_) progress_->clear();
        return host::write_fully(1, buf, n);
    }
    int64_t length() override { return -1; }
    bool close() override { return true; }

private:
    std::optional<Progress>& progress_;
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }
}  // namespace

std::string error_text(std::string_view message, const Settings& s, const std::string& dir) {
    const std::string master = quoted(s.master);
    const std::string report = s.report_to_stdout ? "on standard output" : quoted(s.report);
    std::string where = quoted(s.dir);
    if (dir.size() > 3) {
        const std::string below = relative_path(dir, "C:\\");
        where = quoted(s.dir == "." ? below : s.dir + (s.dir.back() == '/' ? "" : "/") + below);
    }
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
        {"ERROR - Unable to open output file.", "report " + report + " cannot be written"},
        {"ERROR - Unable to write output file.", "report " + report + " cannot be written"},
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
        {kRecordsUnwritable, "--json file " + s.json + " cannot be written: option R stopped before the next removal"},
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

LinuxPlatform::LinuxPlatform(host::HostFs fs, Settings settings)
    : Os2Platform(std::move(fs), settings.os2_master ? os2_traits() : linux_traits(),
                  settings.os2_master ? host::os2_name_rule() : linux_name_rule()),
      settings_(std::move(settings)) {
    set_program_name("travo");
    set_screen_shown(settings_.screen);
    set_quiet(settings_.quiet);
    if (settings_.os2_master)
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
    if (settings_.report_to_stdout && mode == OpenMode::Write && path == kStdoutReport) {
        poll();
        return std::make_unique<TextStream>(std::make_unique<StdoutChannel>(progress_), mode);
    }
    return Os2Platform::open_text(path, mode);
}

void LinuxPlatform::clear_progress() {
    if (progress_) progress_->clear();
}

void LinuxPlatform::tell_user(std::string_view line) {
    if (progress_) progress_->clear();
    Os2Platform::tell_user(line);
}

void LinuxPlatform::report_failure(std::string_view message) {
    if (progress_) progress_->clear();
    const std::string text = error_text(message, settings_, rs_ ? rs_->walk_dir : std::string());
    if (message.rfind(kRecordsUnwritable, 0) == 0) json_failure_told_ = true;
    // Where the screen is shown, the line comes below it once it is put back.
    if (settings_.screen) {
        tell_at_exit(text);
        return;
    }
    const std::string line = "travo: " + text + "\n";
    host::write_fully(2, line.data(), line.size());
}

void LinuxPlatform::write_console(std::string_view text) {
    Os2Platform::write_console(text);
    if (progress_) progress_->tick();
}

int LinuxPlatform::linux_status(bool create, int status) {
    if (create && status == 3) return 0;
    return status;
}

void LinuxPlatform::exit_process(int status) {
    if (progress_) progress_->clear();
    progress_.reset();
    if (settings_.create && status == 4)
        tell_user("master file '" + settings_.master + "' exists: --keep left it as it was");
    status = linux_status(settings_.create, status);
    if (json_ && !json_->finish(status)) {
        const char line[] = "travo: the --json file cannot be written\n";
        if (!json_failure_told_) host::write_fully(2, line, sizeof line - 1);
        status = 1;
    }
    Os2Platform::exit_process(status);
}

}  // namespace travo::linux_cli
