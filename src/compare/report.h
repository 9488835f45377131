// The lines of the output file.
#pragma once

#include <string>
#include <string_view>

#include "base/run_state.h"
#include "compare/records.h"
#include "master/read_master.h"
#include "platform/platform.h"

namespace travo {

// How every report begins, by which a file is known for one: a report may
// be written over another, never over a file of the user's.
inline constexpr std::string_view kReportMark = "TRAVO V";
inline bool looks_like_report(std::string_view head) { return head.substr(0, kReportMark.size()) == kReportMark; }

// The standard 24-character date-time text and its line end.
std::string date_time_text(const std::tm& t);

// Lines about directory `dir` and its entries, the path with its backslash.
void write_level_line(const RunAsked& asked, RunHeld& held, const std::string& dir);
void write_change_line(const RunAsked& asked, RunHeld& held, const std::string& dir, Count changes);
void write_mismatch(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir,
                    const std::string& name, const MasterEntry& m, const FileNode& node);
void write_missing(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir,
                   const std::string& name, const MasterEntry& m);
void write_extra(Platform& platform, const RunAsked& asked, RunHeld& held, const FileNode& node);
// A removal's outcome line: what became of the entry at `path`, and for a
// kept one why (its fate).
void write_removal(Platform& platform, const RunAsked& asked, RunHeld& held, RecordKind kind, bool directory,
                   const std::string& path, Fate fate = Fate::Untouched);
// Option R removed nothing, and why; limit: the cap, where that was why.
void write_refusal(RunState& rs, RemovalRefusal why, long limit = 0);
// Before the removals' lines.
void write_removals_start(const RunAsked& asked, RunHeld& held);
// The directory `dir` could not be read: counted and told to the record
// sink; the report shows its recorded entries as missing.
void write_unreadable(RunState& rs, const std::string& dir);
// Before a removal: the report has room for its line, whatever the outcome,
// or the run ends before anything goes.
void make_room_for_removal(const RunAsked& asked, RunHeld& held, const std::string& path);
void write_summary(RunState& rs);
void write_report(RunHeld& held, const std::string& text);
// Ends the run when a write to the output file has failed.
void check_report(const RunHeld& held);

}  // namespace travo
