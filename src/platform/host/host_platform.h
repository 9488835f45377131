// The platform both forms share over the POSIX host: files and directories
// of its own, the console and the process as facets it holds.
// The core reaches them through the break gate, which delivers a pending
// break before each call, as DOS does during its calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/break_gate.h"
#include "platform/host/host_console.h"
#include "platform/host/host_fs.h"
#include "platform/host/host_process.h"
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

// A form's platform over the host: its files, and the console and process
// facets it holds, each handed to the core behind the break gate.
class HostPlatform : public Files, public Platform {
public:
    // Makes the process facet over the platform's file system and console;
    // a form with words of its own makes its own.
    using MakeProcess = std::function<std::unique_ptr<HostProcess>(HostFs&, HostConsole&, const FormTraits&)>;
    // The form's traits and the names it offers.
    HostPlatform(HostFs fs, const FormTraits& traits, NameRule rule, const MakeProcess& make_process = {});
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
    bool hidden_by_case_twin(const std::string& path) override;
    std::optional<std::string> unique_name() override;
    std::optional<std::string> reserve_replacement(const std::string& path) override;
    bool replace_file(const std::string& fresh, const std::string& path) override;
    std::unique_ptr<TextStream> open_text(const std::string& path, OpenMode mode) override;

    // After the run has returned its status: the status the process exits
    // with, which the form's entry returns (HostProcess::end_process).
    int end_process(int status) { return process_->end_process(status); }

    const VirtualScreen& screen() const { return console_.screen(); }
    // The console and process facets the platform holds.
    HostConsole& host_console() { return console_; }
    HostProcess& host_process() { return *process_; }
    // The name lines on standard error begin with.
    void set_program_name(std::string name) { process_->set_program_name(std::move(name)); }

protected:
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

private:
    // One line on standard error for a removal the host refused.
    void tell_refusal(const std::string& path, const Refused& why);

    const FormTraits& traits_;
    HostConsole console_;
    std::unique_ptr<HostProcess> process_;
    // What the core is handed for each facet, behind the gate.
    GatedFiles files_gate_;
    GatedConsole console_gate_;
    GatedProcess process_gate_;
    bool told_no_start_dir_ = false;
};

}  // namespace travo::host
