// The Linux command line of travo: a subcommand, getopt_long options and a
// directory, read into a plain record. Nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/entry_props.h"

namespace travo::linux_cli {

enum class Verb { Create, Compare, Diff, Help, Version };

// The report's layout: travo's own, or the faithful builds' classic one.
enum class ReportFormat { Text, Classic };

struct Command {
    Verb verb = Verb::Help;
    std::string dir = ".";
    std::optional<std::string> master;      // -o (create) or -m (compare); diff: the earlier file
    std::optional<std::string> new_master;  // diff: the later file
    // create
    std::vector<std::string> include, exclude, exclude_dir;
    std::vector<std::string> exclude_from;  // files of patterns, read by the run's plan
    bool top_only = false;
    bool keep = false;
    DigestKind checksum = DigestKind::None;  // --checksum: a digest of every regular file
    // compare
    // The fields of a master file without properties (made by an older
    // travo, or a faithful build's): size, date, time, attributes.
    bool size = true, date = true, time = true, mode = true;
    // What is compared of entries with their own properties (PropCheck bits).
    unsigned checks = kDefaultChecks;
    bool no_dir_dates = false;
    bool dots = false;
    std::optional<std::string> report;  // "-": standard output
    std::optional<std::string> json;    // "-": standard output
    ReportFormat format = ReportFormat::Text;
    bool remove_extras = false;
    bool dry_run = false;
    std::optional<long> max_remove;
    // create: write over a file that is not a master file; compare: removal
    // goes on where the master file looks made for another tree.
    bool force = false;
    // both
    bool quiet = false;
    std::optional<bool> progress;  // unset: on when standard error is a terminal
    std::optional<int> threads;
    bool screen = false;
    // Where the working files go, on standard error; a line for each
    // directory compared in the text report.
    bool verbose = false;
};

struct Parsed {
    std::optional<Command> command;
    std::string error;  // a usage error, when command is empty
};

// argv as main gets it, the program's name first.
Parsed parse_command_line(int argc, char** argv);

// Why a pattern cannot be used, or empty when it can: a pattern matches one
// name, so it is not empty, holds no '/' and no more than a name's 255 bytes.
std::string pattern_error(const std::string& pattern);

// travo's options, the one list the parser, --help, the completion script
// and the manual take them from.
enum class OptionScope { Create, Compare, Both };
struct OptionSpec {
    char letter;            // its short form, 0 for none
    const char* name;       // its long form, without "--"
    const char* argument;   // what it takes, as --help names it; null for none
    OptionScope scope;      // where --help and the manual list it: Both is "all"
    int code;               // what getopt gives for it
    bool in_diff = false;   // diff takes it too
    bool optional = false;  // its argument may be left out: --name[=ARGUMENT]
};
std::vector<OptionSpec> option_table();

// The synopsis lines, each ending with a line feed.
std::string usage_text();
// --help: the synopsis, every option and the exit statuses.
std::string help_text();

}  // namespace travo::linux_cli
