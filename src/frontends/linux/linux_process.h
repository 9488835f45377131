// The process facet of travo over the host's: no screen unless asked for,
// the report on standard output when no file is named, a removal limit from
// the command line, errors that name the user's own paths, a progress line,
// and the exit statuses scripts expect.
#pragma once

#include <memory>
#include <optional>

#include "frontends/linux/json_lines.h"
#include "frontends/linux/progress.h"
#include "frontends/linux/run_plan.h"
#include "platform/host/host_process.h"

namespace travo::linux_cli {

class LinuxProcess final : public host::HostProcess {
public:
    LinuxProcess(host::HostFs& fs, host::HostConsole& console, const FormTraits& traits, Settings settings);

    const Settings& settings() const { return settings_; }
    // The run's record, for the progress line, the messages and the summary.
    void attach(const RunState& rs);
    // The JSON Lines writer, when --json is given.
    void set_json(std::unique_ptr<JsonLines> json) { json_ = std::move(json); }
    // Takes the progress line away before something else is written to the
    // terminal it may share.
    void clear_progress();
    // One more write to the screen, for the progress line.
    void tick();
    // The report's target, as the files facet opens it: why it could not be
    // opened, the errno of a write that failed, and whether its reader went
    // away (not a failure by itself).
    std::string& report_why() { return report_why_; }
    int& report_error() { return report_error_; }
    bool& report_reader_gone() { return report_reader_gone_; }

    std::optional<long> removal_limit() override;
    std::string removal_limit_text(long limit) override;
    // --force alone, never the environment: a variable left set in a shell
    // would disarm every later run.
    bool removal_forced() override { return settings_.force; }
    std::string removal_force_text() override { return "--force"; }
    std::string removal_option_text() override { return "--remove-extras"; }
    // travo's masters say where they were made; its compares check it.
    bool records_origin() override { return true; }
    bool records_unreadable_dirs() override { return true; }
    void tell_dir_left_out(std::string_view dir) override;
    unsigned property_checks() override { return settings_.checks; }
    DigestKind digest_asked() override { return settings_.create ? settings_.digest : DigestKind::None; }
    std::optional<std::string> user_name(uint32_t uid) override;
    std::optional<std::string> group_name(uint32_t gid) override;
    bool overwrite_forced() override { return settings_.force; }
    std::string overwrite_force_text() override { return "--force"; }
    void tell_user(std::string_view line) override;
    void tell_user_about(std::string_view name, std::string_view rest) override;
    // Refusals and what was left unchecked: on standard error even with -q,
    // which silences progress and notes only.
    void tell_outcome(std::string_view line) override;
    void tell_outcome_about(std::string_view name, std::string_view rest) override;
    void report_failure(const Failure& failure) override;
    int end_process(int status) override;

    // What the core's status 3 (written) and the rest become.
    static int linux_status(bool create, int status);

protected:
    std::vector<std::string> unchecked_lines(long count) override;

private:
    Settings settings_;
    const RunState* rs_ = nullptr;
    std::optional<Progress> progress_;
    std::unique_ptr<JsonLines> json_;
    bool json_failure_told_ = false;  // the run ended on it, and said so
    std::string report_why_;
    int report_error_ = 0;
    bool report_reader_gone_ = false;
};

}  // namespace travo::linux_cli
