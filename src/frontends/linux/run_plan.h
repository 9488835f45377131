// How a Linux command line becomes a run of the core: the tree is drive C
// and its root the search path C:\, the master file's and the report's
// directories and the working files' place are drives of their own, and the
// core gets a typed request, names and patterns spelt as the form spells
// them. Every host path is checked here first, so
// a mistyped one gets a Linux error naming it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compare/diff_masters.h"
#include "frontends/linux/command_line.h"
#include "platform/host/drive_table.h"
#include "run/run_request.h"

namespace travo::linux_cli {

// The drive letters of a run.
inline constexpr char kTreeDrive = 'C';
inline constexpr char kMasterDrive = 'M';
inline constexpr char kNewMasterDrive = 'N';  // a diff's later master file
inline constexpr char kReportDrive = 'O';
inline constexpr char kFastDrive = 'R';
// The report's name when it goes to standard output: on a drive that no
// directory stands for, so no file of the tree can ever be taken for it.
inline constexpr const char* kStdoutReport = "O:\\(standard output)";

// What the front end's platform needs to know of the run.
struct Settings {
    bool create = false;
    bool quiet = false;
    bool progress = false;
    bool screen = false;
    bool report_to_stdout = false;
    // The report's target when it is a device or a pipe (links followed),
    // opened by the front end; empty otherwise.
    std::string report_stream;
    // Where the core's report file lies on the host, and its name there.
    std::string report_host;
    std::string report_dos;
    bool dry_run = false;
    // --force: a create's master file may go where a file that is not one
    // stands; a removal goes past the guards on the master file's tree.
    bool force = false;
    std::optional<long> removal_limit;
    // The master file has no form line: a faithful build's, read under the
    // OS/2 form's rules (its names, its wildcards, case folded in pairing).
    bool os2_master = false;
    // What a compare looks at of entries with their own properties
    // (PropCheck bits), and the digest each listing takes of every regular
    // file: a create's --checksum, or a compare's of content, the master
    // file's kind.
    unsigned checks = kDefaultChecks;
    DigestKind digest = DigestKind::None;
    // As the user named them, for messages.
    std::string dir;
    std::string master;
    std::string master_host;  // absolute, as the host spells it
    // A diff: the later master file as named and on the host, and both as
    // the core names them, to tell which one a failure was met in.
    bool diff = false;
    std::string new_master;
    std::string new_master_host;
    std::string master_dos;
    std::string new_master_dos;
    std::string report;
    std::string json;
    std::string fast_dir;
    // --verbose: where the working files went, and why there, on standard error.
    std::string fast_dir_note;
};

struct Plan {
    host::DriveTable drives;
    std::string start_dir;  // the host directory the run starts in: DIR
    RunRequest request;
    std::optional<std::string> json;  // a host path, or "-"
    bool json_stream = false;         // json is a device or a pipe
    Settings settings;
    std::optional<DiffPlan> diff;  // what the core is asked, for a diff
};

struct Planned {
    std::optional<Plan> plan;
    std::string error;  // the reason, naming the path, when plan is empty
};

// stderr_is_terminal: where alone the progress line is drawn.
Planned plan_run(const Command& c, bool stderr_is_terminal);
// A diff of two master files: each file's directory a drive of its own,
// no tree, no working files.
Planned plan_diff(const Command& c, bool stderr_is_terminal);

// The working files' place: the first candidate directory that only this
// user can reach, or that holds this user's own travo-UID (mode 0700, made
// when missing) where others share it; empty, with the reasons in error,
// when none will do.
// needed > 0: a place with less room than that for the copy is passed over
// too, told in `passed` (room: free bytes in a directory, none when it
// cannot be told, which does not pass it over).
using RoomProbe = std::function<std::optional<uint64_t>(const std::string& dir)>;
std::optional<uint64_t> free_bytes(const std::string& dir);
std::optional<std::string> private_fast_dir(const std::vector<std::string>& candidates, std::string& error,
                                            uint64_t needed = 0, const RoomProbe& room = free_bytes,
                                            std::string* passed = nullptr, bool* no_room = nullptr);

// DIR's name for the default master file: its last component as typed, or
// for ".", ".." and "/"-ended forms the canonical directory's own name;
// empty for the root.
std::string tree_name(const std::string& typed, const std::string& canonical);

}  // namespace travo::linux_cli
