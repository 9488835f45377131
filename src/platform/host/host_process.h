// The process facet over the host: the clock, the commands it runs, its
// standard output and error, what the user set in the environment, and the
// break. The lines for the user are laid out here, told at once or kept for
// after the screen is put back; the files facet tells its refusals through
// it, so that a form's words for them are its own.
#pragma once

#include <string>
#include <vector>

#include "platform/form_traits.h"
#include "platform/host/host_console.h"
#include "platform/host/host_fs.h"
#include "platform/host/note_lines.h"
#include "platform/platform.h"

namespace travo::host {

class HostProcess : public Process {
public:
    // Over the platform's file system and console, which outlive it.
    HostProcess(HostFs& fs, HostConsole& console, const FormTraits& traits);

    // TRAVO_MAX_REMOVE: a count; anything else removes nothing.
    std::optional<long> removal_limit() override;
    // TRAVO_FORCE=1: option R goes on where the master file looks made for
    // another tree; the command line of the system stays as it is.
    bool removal_forced() override;
    UtcTime utc_now() override;
    bool overwrite_forced() override;
    void tell_user(std::string_view line) override;
    void tell_user_about(std::string_view name, std::string_view rest) override;
    void note_skipped_name() override { ++skipped_; }
    void run_command(const std::string& command) override;
    bool install_break(BreakHandler handler) override;
    void ignore_break() override;
    void with_breaks_held(const std::function<void()>& start) override;
    std::tm local_now() override;
    void write_stdout(std::string_view text) override;
    // The drive table in force, quoting, Linux paths, the exit statuses and
    // the manual page.
    std::string platform_help() override;
    // On standard error, as one line after the program's name: at once where
    // no terminal shows the screen, else once the screen is put back.
    void report_failure(const Failure& failure) override;

    // After the run has returned its status: the read-ahead stopped, the
    // screen left as the run left it, the lines kept for after it told;
    // the status the process exits with, which the form's entry returns.
    virtual int end_process(int status);

    // The name lines on standard error begin with.
    void set_program_name(std::string name) { program_name_ = std::move(name); }
    // No notes on standard error: only the failure a run ends with.
    void set_quiet(bool quiet) { quiet_ = quiet; }
    // A line for standard error once the screen is put back, so that it
    // stands below the status box and not inside it.
    void tell_at_exit(const std::string& line) { tell_at_exit(Note{{line}}); }
    void tell_at_exit(Note note);
    void tell_stderr(const std::string& line) { tell_stderr(Note{{line}}); }
    void tell_stderr(const Note& note);
    // How many listed names the run has left out so far.
    long unchecked_names() { return skipped_ + fs_.lister().hidden_names(); }

protected:
    // The lines at exit that count the listed names a run left out
    // (count > 0); none where the run is quiet.
    virtual std::vector<std::string> unchecked_lines(long count);

private:
    // A note on standard error now, or below the screen once it is put back.
    void tell_note(Note note);

    HostFs& fs_;
    HostConsole& console_;
    const FormTraits& traits_;
    bool quiet_ = false;
    long skipped_ = 0;
    std::vector<Note> exit_lines_;
    std::string program_name_ = program_invocation_short_name;
};

}  // namespace travo::host
