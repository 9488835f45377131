// The services both forms share over the POSIX host: files, directories,
// the command interpreter, the break, the keyboard, the tone and the console.
// The core reaches them through the break gate, which delivers a pending
// break before each call, as DOS does during its calls.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/break_gate.h"
#include "platform/host/host_console.h"
#include "platform/host/host_fs.h"
#include "platform/host/note_lines.h"
#include "platform/platform.h"

namespace travo::host {

// The host file system from TRAVO_DRIVES and the working directory; nullopt
// with error set when the table is malformed.
std::optional<HostFs> start_host_fs(std::string& error);
// The program's name for lines on standard error: argv[0] without its directory.
std::string program_name_of(const char* argv0);
// Whether the heap still has room for what the C++ runtime sets aside at
// start-up for throwing a failed allocation: a process that got none would
// abort at the first allocation that fails.
bool room_to_start();
// The message of a failed allocation on standard error, for a process that
// fails before its run has a screen or anything to clean up; status 1.
int no_memory_to_start(const char* program);

class HostPlatform : public Files, public Process, public Platform {
public:
    // The form's traits and the names it offers.
    HostPlatform(HostFs fs, const FormTraits& traits, NameRule rule);
    ~HostPlatform() override;

    // In the form's numbering, which its traits give.
    int current_drive() override;
    bool select_drive(int drive) override;
    bool change_dir(const std::string& path) override;
    bool start_dir_is_working_dir() override;
    bool names_host_path(const std::string& text) override;
    bool same_file(const std::string& a, const std::string& b) override;
    bool file_exists(const std::string& path) override;
    bool delete_file(const std::string& path) override;
    bool remove_dir(const std::string& path) override;
    bool same_bytes(const std::string& a, const std::string& b) override;
    uint64_t file_id(const std::string& path) override;
    bool is_standard_stream(const std::string& path) override;
    std::optional<TreeOrigin> tree_origin(const std::string& search_path) override;
    Removal delete_file_beneath(const std::string& root, const std::string& relative,
                                const ListedFile& seen) override;
    Removal remove_dir_beneath(const std::string& root, const std::string& relative) override;
    Removal removal_verdict(const std::string& root, const std::string& relative, bool directory,
                            const ListedFile& seen) override;
    bool keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) override;
    void expect_dirs_below(const std::string& search_path) override { fs_.expect_dirs_below(search_path); }
    void read_ahead(std::optional<int> threads) override;
    void expect_dirs(const std::vector<std::string>& relative) override { fs_.expect_dirs(relative); }
    // TRAVO_MAX_REMOVE: a count; anything else removes nothing.
    std::optional<long> removal_limit() override;
    // TRAVO_FORCE=1: option R goes on where the master file looks made for
    // another tree; the command line of the system stays as it is.
    bool removal_forced() override;
    UtcTime utc_now() override;
    bool overwrite_forced() override;
    void tell_user(std::string_view line) override;
    void tell_user_about(std::string_view name, std::string_view rest) override;
    bool hidden_by_case_twin(const std::string& path) override;
    void note_skipped_name() override { ++skipped_; }
    std::optional<std::string> unique_name() override;
    std::optional<std::string> reserve_replacement(const std::string& path) override;
    bool replace_file(const std::string& fresh, const std::string& path) override;
    void run_command(const std::string& command) override;
    std::unique_ptr<TextStream> open_text(const std::string& path, OpenMode mode) override;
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

    const VirtualScreen& screen() const { return console_.screen(); }
    // The console facet the form's platform holds.
    HostConsole& host_console() { return console_; }
    // The name lines on standard error begin with.
    void set_program_name(std::string name) { program_name_ = std::move(name); }

protected:
    // No notes on standard error: only the failure a run ends with.
    void set_quiet(bool quiet) { quiet_ = quiet; }
    // The host listing of the pattern's directory and the name pattern;
    // `failed` tells a directory that could not be read, which lists nothing.
    Listing listing_for(const std::string& pattern, std::string& name_pattern, bool& failed);
    std::unique_ptr<DirSearch> search_of(std::vector<FindEntry> entries, bool failed = false);
    // A directory search over a listing, each entry passed through the
    // form's record: those the mask and the name pattern let through, names
    // in upper case where the form shows them so. Hidden, system and
    // directory entries come only when the mask names them.
    std::unique_ptr<DirSearch> search_matching(Listing listing, const std::string& name_pattern, unsigned mask,
                                               bool failed, bool upper_case = false);
    // Creates the name exclusively; 0 reserved, 1 taken, -1 cannot be made.
    int reserve(const std::string& path);
    // The first free name by the form's rule in the directory `dir` (empty,
    // or a DOS path ending in a backslash), reserved there.
    virtual std::optional<std::string> unique_name_in(const std::string& dir) = 0;

    HostFs fs_;

    // A line for standard error once the screen is put back, so that it
    // stands below the status box and not inside it.
    void tell_at_exit(const std::string& line) { tell_at_exit(Note{{line}}); }
    void tell_at_exit(Note note);
    // The lines at exit that count the listed names a run left out
    // (count > 0); none where the run is quiet.
    virtual std::vector<std::string> unchecked_lines(long count);
    // How many listed names the run has left out so far.
    long unchecked_names() { return skipped_ + fs_.hidden_names(); }

private:
    void tell_stderr(const std::string& line) { tell_stderr(Note{{line}}); }
    void tell_stderr(const Note& note);
    // A note on standard error now, or below the screen once it is put back.
    void tell_note(Note note);
    // One line on standard error for a removal the host refused.
    void tell_refusal(const std::string& path, const Refused& why);

    const FormTraits& traits_;
    HostConsole console_;
    // What the core is handed for each facet, behind the gate.
    GatedFiles files_gate_;
    GatedConsole console_gate_;
    GatedProcess process_gate_;
    bool quiet_ = false;
    long skipped_ = 0;
    std::vector<Note> exit_lines_;
    bool told_no_start_dir_ = false;
    std::string program_name_ = program_invocation_short_name;
};

}  // namespace travo::host
