#include "frontends/linux/linux_words.h"

#include "frontends/linux/json_lines.h"
#include "frontends/linux/linux_traits.h"
#include "frontends/linux/name_escape.h"
#include "frontends/linux/quoting.h"
#include "frontends/os2/os2_traits.h"
#include "platform/host/dos_names.h"

namespace travo::linux_cli {

std::string user_path(const Settings& s, std::string_view dos) {
    // Three bytes or fewer is the root "C:\" itself, with nothing below it to join on, so DIR
    // comes back just as typed.
    if (dos.size() <= 3) return s.dir;
    // The Linux form's names in the host's own bytes; a faithful master
    // file's are the host's already.
    std::string below = relative_path(dos, "C:\\");
    // The core's "a%20b" is shown as "a b" here.
    if (!s.os2_master) below = host_relative_path(below);
    // No "./" is put before a path below ".", and a DIR that ends in '/' gets no second one: "src"
    // and "a/b" give "src/a/b", "/" and "a/b" give "/a/b". back() needs DIR not to be empty.
    return s.dir == "." ? below : s.dir + (s.dir.back() == '/' ? "" : "/") + below;
}

// Only the messages about writing the report or the --json file add `why`; for the others it is
// dropped.
std::string failure_words(const Failure& f, const Settings& s, std::string_view why) {
    const std::string master = quoted(s.master);
    // A report nobody asked for is a working file of the run's.
    const std::string report = s.report_to_stdout ? "on standard output"
                               : s.report.empty() ? "kept as a working file in " + quoted(s.fast_dir)
                                                  : quoted(s.report);
    // The colon belongs to the reason, so a message without one ends cleanly.
    const std::string because = why.empty() ? std::string() : ": " + std::string(why);
    switch (f.message) {
    case Message::NoMemory: return "out of memory";
    case Message::InvalidSearchPath: return "directory " + quoted(s.dir) + " cannot be read";
    case Message::InvalidStartDir: return "invalid start directory";
    case Message::UnableToReadDir: return "directory " + quoted(user_path(s, f.path)) + " cannot be read";
    case Message::UnableToOpenMaster: return "master file " + master + " cannot be read";
    case Message::UnableToOpenTemp: return "master file " + master + " cannot be copied to " + quoted(s.fast_dir);
    case Message::UnableToCreateMaster: return "master file " + master + " cannot be written";
    case Message::MasterStructure: return master + " is not a master file, or it is damaged";
    case Message::MasterOfAnotherBuild: return "master file of another build";
    case Message::ListEndedEarly: return master + " is damaged: its listings end too early";
    case Message::UnableToOpenOutput:
    case Message::UnableToWriteOutput: return "report " + report + " cannot be written" + because;
    case Message::OutputIsMaster: return "report " + report + " is the master file " + master;
    case Message::PathTooLong:
        // The limit told is that of the form in use, the same choice by which names are unescaped
        // in user_path; for travo's own form it is 16383.
        return "a path below " + quoted(s.dir) + " is too long to record (over " +
               std::to_string((s.os2_master ? os2_traits() : linux_traits()).path_limit) + " bytes)";
    case Message::ListItemTooLong: return "a pattern is longer than " + std::to_string(host::kLongNameMost) + " bytes";
    case Message::ArgumentTooLong: return "a pattern or a name is too long";
    case Message::InvalidListItem: return "a pattern cannot be empty, hold a blank or be <==";
    case Message::InvalidFastDrive: return "working files cannot be written in " + quoted(s.fast_dir);
    case Message::NoMasterSpecified: return "no master file specified";
    case Message::NoValidOptions: return "no valid options specified";
    case Message::OptionIsHostPath: return "option argument is a Linux path";
    case Message::SignalHandler: return "unable to set signal handler";
    case Message::RecordsUnwritable:
        // s.json goes in without quoted(): the plan has stored it quoted already, or as "on
        // standard output", and quoting again would garble it.
        return "--json file " + s.json + " cannot be written" + because +
               ": --remove-extras stopped before the next removal";
    case Message::DiffOfDepths:
        return "master files " + master + " and " + quoted(s.new_master) +
               " cannot be compared: one records subdirectories, the other its top directory only";
    case Message::Interrupted: return "interrupted";
    }
    return "out of memory";  // no other value is made
}

}  // namespace travo::linux_cli
