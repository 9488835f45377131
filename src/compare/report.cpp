/*
 * Builds the text of the output file and sends it through write_report, which throws the end of
 * the run once the output stream has failed. A finding about an entry is packed into a Record with
 * pointers to its facts; write_record shows that to the record sink, if the run has one, and then
 * turns it into text with the front end's layout or, without one, with classic_text. The header,
 * level, refusal and summary lines make the same choice between layout and classic form
 * themselves. A removal takes two calls: make_room_for_removal before the entry goes and
 * write_removal after it.
 */
#include "compare/report.h"
#include "platform/platform.h"

#include <cinttypes>

#include "base/pattern_lists.h"
#include "base/text_format.h"
#include "compare/compare.h"
#include "compare/mode_letters.h"
#include "compare/property_lines.h"
#include "compare/records.h"
#include "console/fatal.h"
#include "console/status_screen.h"

namespace travo {

namespace {
// Date and time are plain numbers padded with zeros to six digits, so a time held as 93005 prints
// as 093005. A size of more than seven digits widens the line; it is not cut.
std::string file_detail(const char* who, const EntryFacts& f) {
    return format_text("      %s - Size : %7" PRId64 "  Date : %06" PRId32 "  Time : %06" PRId32 "  Mode : %s\n", who,
                       f.size, f.date, f.time, mode_string(f.mode).c_str());
}

// Leaves a blank gap where file_detail prints the size, so that dates and times line up in both
// kinds of line.
std::string dir_detail(const char* who, const EntryFacts& f) {
    return format_text("      %s -                 Date : %06" PRId32 "  Time : %06" PRId32 "  Mode : %s\n", who,
                       f.date, f.time, mode_string(f.mode).c_str());
}

// The facts point into the entry's own properties, so they must not outlive `m`. Where the
// properties are not marked known, props and link keep their defaults.
EntryFacts facts_of(const MasterEntry& m) {
    EntryFacts f;
    f.size = m.size, f.date = m.date, f.time = m.time, f.mode = m.mode;
    if (m.props.known) f.props = &m.props, f.link = m.link;
    return f;
}
// The node's counterpart of the overload above, and the one that also fills in era. A null link
// becomes an empty text, so no null link is passed on from here.
EntryFacts facts_of(const FileNode& n) {
    EntryFacts f;
    f.size = n.size, f.date = n.date, f.time = n.time, f.mode = n.attrib, f.era = n.era;
    if (n.props) f.props = n.props, f.link = n.link ? n.link : "";
    return f;
}

// Each reason starts with a space, so classic_text can put it straight after the path; any other
// fate adds nothing. The default hides a newly added fate from compiler warnings, so a new kept
// fate has to be added by hand both here and in fate_name.
const char* kept_reason(Fate f) {
    switch (f) {
    case Fate::KeptContested: return " (claimed by two spellings)";
    case Fate::KeptTooDeep: return " (too deep for the master file's search path)";
    case Fate::KeptInUse: return " (in use by another run)";
    case Fate::KeptPredates: return " (there before the master file was written)";
    case Fate::KeptReport: return " (the report being written)";
    case Fate::KeptMaster: return " (the master file)";
    case Fate::KeptStream: return " (the run's standard output or error)";
    default: return "";
    }
}

// A record as the classic report lays it out; a mismatch of own
// properties adds a line for each.
std::string classic_text(Platform& p, const Record& r) {
    const bool d = r.directory;
    const std::string path(r.path);
    // The kind decides which facts are read without a null check: Mismatched needs both master and
    // actual, Missing needs master, Extra needs actual. The remaining kinds read neither, so their
    // callers may leave both null.
    switch (r.kind) {
    case RecordKind::Mismatched:
        return (d ? "Mismatched Directory : " + path + "\n" + dir_detail("Master", *r.master) +
                        dir_detail("Actual", *r.actual)
                  : "Mismatched File :      " + path + "\n" + file_detail("Master", *r.master) +
                        file_detail("Actual", *r.actual)) +
               property_lines(p, *r.master, *r.actual, r.differs);
    case RecordKind::Missing:
        return d ? "Missing Directory :    " + path + "\n" + dir_detail("Master", *r.master)
                 : "Missing File :         " + path + "\n" + file_detail("Master", *r.master);
    case RecordKind::Extra:
        return d ? "Extra Directory :      " + path + "\n" + dir_detail("Actual", *r.actual)
                 : "Extra File :           " + path + "\n" + file_detail("Actual", *r.actual);
    case RecordKind::Removed: return (d ? "Removed directory " : "Removed file ") + path + "\n";
    case RecordKind::Kept: return (d ? "Kept directory " : "Kept file ") + path + kept_reason(r.fate) + "\n";
    case RecordKind::Unable: return (d ? "Unable to remove directory " : "Unable to remove file ") + path + "\n";
    case RecordKind::WouldRemove: return (d ? "Would remove directory " : "Would remove file ") + path + "\n";
    // The empty text makes write_record skip the report, so in the classic form an unreadable
    // directory is told to the record sink alone.
    case RecordKind::Unreadable: return {};
    }
    return {};
}

// Told to the record sink, and written to the report.
void write_record(Platform& platform, const RunAsked& asked, RunHeld& held, const Record& r) {
    // The sink comes first, so it has been told of the record even when the write to the report
    // then throws.
    if (asked.records) asked.records->record(r);
    const std::string text = asked.layout ? asked.layout->record(r) : classic_text(platform, r);
    if (!text.empty()) write_report(held, text);
}
}  // namespace

const char* kind_name(RecordKind k) {
    switch (k) {
    case RecordKind::Mismatched: return "mismatched";
    case RecordKind::Missing: return "missing";
    case RecordKind::Extra: return "extra";
    case RecordKind::Removed: return "removed";
    case RecordKind::Kept: return "kept";
    case RecordKind::Unable: return "unable";
    case RecordKind::WouldRemove: return "would_remove";
    case RecordKind::Unreadable: return "unreadable";
    }
    return "unknown";
}

// Gives an empty text, not null, for a fate that is no reason for keeping an entry.
const char* fate_name(Fate f) {
    switch (f) {
    case Fate::KeptContested: return "claimed_by_two_spellings";
    case Fate::KeptTooDeep: return "too_deep_for_the_master_file";
    case Fate::KeptInUse: return "in_use_by_another_run";
    case Fate::KeptPredates: return "older_than_the_master_file";
    case Fate::KeptReport: return "the_report";
    case Fate::KeptMaster: return "the_master_file";
    case Fate::KeptStream: return "the_runs_standard_output_or_error";
    default: return "";
    }
}

// Null stands for no refusal, so a caller has to test the result before making a string of it.
const char* refusal_name(RemovalRefusal why) {
    switch (why) {
    case RemovalRefusal::None: return nullptr;
    case RemovalRefusal::Cap: return "cap";
    case RemovalRefusal::OtherTree: return "another_tree";
    case RemovalRefusal::TooLittle: return "too_little_of_the_tree";
    case RemovalRefusal::MasterCut: return "master_file_cut_short";
    }
    return nullptr;
}

// A tm with tm_wday 2, tm_mon 2, tm_mday 5, tm_year 124 and the time 14:07:09 gives "Tue Mar  5
// 14:07:09 2024" and a line feed.
std::string date_time_text(const std::tm& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A remainder in C++ keeps the sign of its left side, so the size is added and the remainder
    // taken again: a weekday of -1 becomes 6, "Sat". Without this a bad field would index outside
    // the tables.
    return format_text("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[((t.tm_wday % 7) + 7) % 7],
                       kMonths[((t.tm_mon % 12) + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                       1900 + t.tm_year);
}

// Does nothing where no output file is open, unlike write_report, which needs one.
void check_report(const RunHeld& held) {
    if (held.output_fp && held.output_fp->failed()) throw failed(Message::UnableToWriteOutput);
}

// The stream's state is looked at after each write, so the run stops at the first line for which a
// failure shows.
void write_report(RunHeld& held, const std::string& text) {
    held.output_fp->write(text);
    check_report(held);
}

void write_report_header(Platform& platform, const RunAsked& asked, RunHeld& held, std::string_view paths) {
    if (asked.layout) {
        // Set before the head is written, so that the first line already goes out under this
        // setting.
        if (asked.layout->line_feed_ends()) held.output_fp->set_line_feed_ends();
        // The property checks are passed as 0 where the run's traits do not record properties,
        // whatever was asked for.
        RunFacts run{platform.process().local_now(),
                     asked.search_path,
                     asked.master_path,
                     asked.output_path,
                     asked.options,
                     asked.traits().records_props ? asked.prop_checks : 0u};
        write_report(held, asked.layout->head(run));
        return;
    }
    // The mark has to stay at the very start, as looks_like_report knows a report by it; the
    // version follows directly after its "V". The timestamp brings its own line end, so none is
    // added here.
    std::string h = std::string(kReportMark) + format_text("%s %s output file          Timestamp : %s", kVersion,
                                                           asked.traits().tag,
                                                           date_time_text(platform.process().local_now()).c_str());
    // Text given in `paths` takes the place of the path and drive lines as it stands, so it must
    // bring its own line ends.
    if (paths.empty()) {
        h += "Search path : " + asked.search_path + " \nMaster file : " + asked.master_path +
             "\nOutput file : " + asked.output_path + "\n";
        h += format_text("Fastest drive : %c\n", asked.fast_drive);
    } else {
        h += paths;
    }
    OptionFlags o = asked.options;
    // Eighteen is the length of "Compare options : ", which puts the following option lines under
    // the first one's columns.
    const std::string indent(18, ' ');
    h += format_text("Compare options : Size       - %s   Date       - %s   Time       - %s\n", yes_no(o & OPT_SIZE),
                     yes_no(o & OPT_DATE), yes_no(o & OPT_TIME));
    h += indent + format_text("Mode       - %s   Subtree    - %s   Verbose    - %s\n", yes_no(o & OPT_MODE),
                              yes_no(o & OPT_SUBTREE), yes_no(o & OPT_VERBOSE));
    // The dot files flag is kept in the negative, so it is turned round here: the line says yes
    // when OPT_NO_DOTS is clear.
    h += indent + format_text("Batch file - %s   Dot files  - %s   Exclude Ds - %s\n", yes_no(o & OPT_BATCH),
                              yes_no(!(o & OPT_NO_DOTS)), yes_no(o & OPT_EXCLUDE_DS));
    h += indent + format_text("Remove     - %s\n", yes_no(o & OPT_REMOVE));
    // Written before the lists, because write_report_lists sends its own lines straight to the
    // file; the empty line after them closes the header.
    write_report(held, h);
    if (o & OPT_ANY_LIST) write_report_lists(asked, held);
    write_report(held, "\n");
}

void write_report_lists(const RunAsked& asked, RunHeld& held) {
    for (const PatternList& l : kPatternLists) {
        if (!(asked.options & l.option)) continue;
        std::string line = l.report_label;
        // The loop starts at the node after the head, so the head's own text is not printed, and
        // the head itself must exist when its option is set. Patterns *.h and *.c give "*.h" "*.c"
        // after the label, with a space behind each.
        for (const PatternNode* n = (asked.*l.head)->next; n; n = n->next) line += std::string("\"") + n->text + "\" ";
        write_report(held, line + "\n");
    }
}

void write_level_line(const RunAsked& asked, RunHeld& held, const std::string& dir) {
    if (asked.layout) {
        // A layout may answer with an empty text, and then nothing is written for this directory.
        if (const std::string text = asked.layout->level(dir); !text.empty()) write_report(held, text);
        return;
    }
    if (asked.options & OPT_VERBOSE)
        write_report(held, "Comparing " + dir + " with master file " + asked.master_path + "\n");
    else
        write_report(held, "Checking " + dir + "\n");
}

void write_change_line(const RunAsked& asked, RunHeld& held, const std::string& dir, Count changes) {
    // A layout of a front end's own counts in its summary alone.
    if (asked.layout) return;
    write_report(held, format_text("%ld change(s) found in %s\n", changes, dir.c_str()));
}

// `dir` and `name` are joined with nothing between them, so `dir` must end in its backslash. The
// facts and the path are locals that the record refers to, so it is good only for the length of
// this call.
void write_mismatch(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir,
                    const std::string& name, const MasterEntry& m, const FileNode& node) {
    const EntryFacts master = facts_of(m), actual = facts_of(node);
    const std::string path = dir + name;
    // Whether the line speaks of a directory or a file is decided by the master entry's mode, not
    // by what was found on disk.
    Record r{RecordKind::Mismatched, bool(m.mode & ATTR_DIRECTORY), path, &master, &actual};
    // Worked out before the record is written, since classic_text hands it to property_lines for
    // the lines below the two detail lines.
    r.differs = property_differences(asked, held.master, m, node);
    write_record(platform, asked, held, r);
}

void write_missing(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir,
                   const std::string& name, const MasterEntry& m) {
    const EntryFacts master = facts_of(m);
    const std::string path = dir + name;
    write_record(platform, asked, held,
                 Record{RecordKind::Missing, bool(m.mode & ATTR_DIRECTORY), path, &master, nullptr});
}

// An extra has no master entry, so the path and the directory flag both come from the node itself.
void write_extra(Platform& platform, const RunAsked& asked, RunHeld& held, const FileNode& node) {
    const std::string path = std::string(node.dir_path) + node.name;
    const EntryFacts actual = facts_of(node);
    write_record(platform, asked, held,
                 Record{RecordKind::Extra, bool(node.attrib & ATTR_DIRECTORY), path, nullptr, &actual});
}

void write_removal(Platform& platform, const RunAsked& asked, RunHeld& held, RecordKind kind, bool directory,
                   const std::string& path, Fate fate) {
    write_record(platform, asked, held, Record{kind, directory, path, nullptr, nullptr, fate});
    // Each removal is in the file before the next one starts: a report, or
    // a record file, that cannot take its line stops the removals.
    if (!held.output_fp->sync()) throw failed(Message::UnableToWriteOutput);
    if (asked.records && !asked.records->healthy()) throw failed(Message::RecordsUnwritable);
}

void write_refusal(RunState& rs, RemovalRefusal why, long limit) {
    // Stored before anything is written, in both forms, because write_summary later passes it on
    // in the totals.
    rs.counts.removal_refused = why;
    if (rs.asked.layout) {
        write_report(rs.held, rs.asked.layout->refusal(why, limit));
        return;
    }
    switch (why) {
    case RemovalRefusal::Cap:
        // The only classic line that uses the limit: with 50 it reads "more than 50 extras".
        write_report(rs.held, format_text("\nExtras not removed: more than %ld extras.\n", limit));
        break;
    case RemovalRefusal::MasterCut:
        write_report(rs.held, "\nExtras not removed: master file ended prematurely.\n");
        break;
    case RemovalRefusal::OtherTree:
        write_report(rs.held, "\nExtras not removed: the master file was made from another tree.\n");
        break;
    case RemovalRefusal::TooLittle:
        write_report(rs.held, "\nExtras not removed: the tree holds too little of what the master file records.\n");
        break;
    case RemovalRefusal::None: break;
    }
}

void write_removals_start(const RunAsked& asked, RunHeld& held) {
    if (!asked.layout) write_report(held, "\n");
}

// For a path of 40 bytes this asks the report for 120 bytes in the classic form or 240 with a
// layout, and the record sink for 400. A refusal by either throws, so the caller must call this
// before it touches the entry.
void make_room_for_removal(const RunAsked& asked, RunHeld& held, const std::string& path) {
    // The longest outcome line, "Unable to remove directory" or a kept line
    // with its reason, and CR LF; a layout of a front end's own may quote
    // each byte of the path in four.
    const size_t room = (asked.layout ? path.size() * 4 : path.size()) + 80;
    if (!held.output_fp->reserve(room)) throw failed(Message::UnableToWriteOutput);
    // A record spells a byte of the path in up to six.
    if (asked.records && !asked.records->reserve(path.size() * 6 + 160)) throw failed(Message::RecordsUnwritable);
}

void write_unreadable(RunState& rs, const std::string& dir) {
    ++rs.counts.unreadable;
    write_record(*rs.platform, rs.asked, rs.held, Record{RecordKind::Unreadable, true, dir});
}

void write_summary(RunState& rs) {
    // The totals are filled by position, with miscompares ahead of missing, while the classic text
    // below prints missing first. Swapping two of these counts would still compile.
    const RunTotals totals{rs.counts.items,  rs.counts.matches,    rs.counts.miscompares,    rs.counts.missing,
                           rs.counts.extras, rs.counts.unreadable, rs.counts.removal_refused};
    if (rs.asked.records) rs.asked.records->totals(totals);
    if (rs.asked.layout) {
        write_report(rs.held, rs.asked.layout->summary(totals));
        return;
    }
    // The classic summary shows neither the unreadable count nor the refusal; those reach the sink
    // and a layout through the totals.
    write_report(rs.held, format_text("\nTRAVO compare summary :\n"
                                      "                       Items : %3ld      Matches : %3ld\n"
                                      "                Missing : %3ld  Miscompares : %3ld  Extras : %3ld\n\n",
                                      rs.counts.items, rs.counts.matches, rs.counts.missing, rs.counts.miscompares,
                                      rs.counts.extras));
}

}  // namespace travo
