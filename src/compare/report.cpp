#include "compare/report.h"
#include "platform/platform.h"

#include <cinttypes>

#include "compare/compare.h"
#include "compare/property_lines.h"
#include "compare/records.h"
#include "console/status_screen.h"
#include "base/pattern_lists.h"
#include "base/text_format.h"
#include "console/fatal.h"

namespace travo {

namespace {
std::string file_detail(const char* who, int64_t size, int32_t date, int32_t time, uint16_t mode) {
    return format_text("      %s - Size : %7" PRId64 "  Date : %06" PRId32 "  Time : %06" PRId32 "  Mode : %s\n", who, size,
                  date, time, mode_string(mode).c_str());
}

std::string dir_detail(const char* who, int32_t date, int32_t time, uint16_t mode) {
    return format_text("      %s -                 Date : %06" PRId32 "  Time : %06" PRId32 "  Mode : %s\n", who, date, time,
                  mode_string(mode).c_str());
}

EntryFacts facts_of(const MasterEntry& m) {
    EntryFacts f;
    f.size = m.size, f.date = m.date, f.time = m.time, f.mode = m.mode;
    if (m.props.known) f.props = &m.props, f.link = m.link;
    return f;
}
EntryFacts facts_of(const FileNode& n) {
    EntryFacts f;
    f.size = n.size, f.date = n.date, f.time = n.time, f.mode = n.attrib;
    if (n.props) f.props = n.props, f.link = n.link ? n.link : "";
    return f;
}

void tell_sink(RunState& rs, RecordKind kind, bool directory, const std::string& path, const EntryFacts* master,
               const EntryFacts* actual, std::string_view reason = {}, unsigned differs = 0) {
    if (!rs.records) return;
    Record r{kind, directory, path, master, actual, reason, differs};
    rs.records->record(r);
}
}  // namespace

std::string mode_string(uint16_t attrib) {
    std::string s = "------";
    const char letters[] = "ADVSHR";
    const uint16_t bits[] = {ATTR_ARCHIVE, ATTR_DIRECTORY, ATTR_VOLUME, ATTR_SYSTEM, ATTR_HIDDEN, ATTR_READONLY};
    for (int i = 0; i < 6; ++i)
        if (attrib & bits[i]) s[i] = letters[i];
    return s;
}

std::string date_time_text(const std::tm& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return format_text("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[((t.tm_wday % 7) + 7) % 7],
                  kMonths[((t.tm_mon % 12) + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
}

void check_report(RunState& rs) {
    if (rs.output_fp && rs.output_fp->failed()) fatal_cleanup(rs, "ERROR - Unable to write output file.");
}

void write_report(RunState& rs, const std::string& text) {
    rs.output_fp->write(text);
    check_report(rs);
}

void write_report_header(RunState& rs) {
    std::string h = std::string(kReportMark) +
                    format_text("%s %s output file          Timestamp : %s", kVersion, rs.traits().tag,
                                date_time_text(rs.platform->process().local_now()).c_str());
    h += "Search path : " + rs.search_path + " \nMaster file : " + rs.master_path + "\nOutput file : " +
         rs.output_path + "\n";
    h += format_text("Fastest drive : %c\n", rs.fast_drive);
    OptionFlags o = rs.options;
    const std::string indent(18, ' ');
    h += format_text("Compare options : Size       - %s   Date       - %s   Time       - %s\n", yes_no(o & OPT_SIZE),
                yes_no(o & OPT_DATE), yes_no(o & OPT_TIME));
    h += indent + format_text("Mode       - %s   Subtree    - %s   Verbose    - %s\n", yes_no(o & OPT_MODE),
                         yes_no(o & OPT_SUBTREE), yes_no(o & OPT_VERBOSE));
    h += indent + format_text("Batch file - %s   Dot files  - %s   Exclude Ds - %s\n", yes_no(o & OPT_BATCH),
                         yes_no(!(o & OPT_NO_DOTS)), yes_no(o & OPT_EXCLUDE_DS));
    h += indent + format_text("Remove     - %s\n", yes_no(o & OPT_REMOVE));
    write_report(rs, h);
    if (o & OPT_ANY_LIST) write_report_lists(rs);
    write_report(rs, "\n");
}

void write_report_lists(RunState& rs) {
    for (const PatternList& l : kPatternLists) {
        if (!(rs.options & l.option)) continue;
        std::string line = l.report_label;
        for (const PatternNode* n = (rs.*l.head)->next; n; n = n->next) line += std::string("\"") + n->text + "\" ";
        write_report(rs, line + "\n");
    }
}

void write_level_line(RunState& rs, const std::string& dir) {
    if (rs.options & OPT_VERBOSE)
        write_report(rs, "Comparing " + dir + " with master file " + rs.master_path + "\n");
    else
        write_report(rs, "Checking " + dir + "\n");
}

void write_change_line(RunState& rs, const std::string& dir, Count changes) {
    write_report(rs, format_text("%ld change(s) found in %s\n", changes, dir.c_str()));
}

void write_mismatch(RunState& rs, const std::string& dir, const std::string& name, const MasterEntry& m,
                    const FileNode& node) {
    const EntryFacts master = facts_of(m), actual = facts_of(node);
    const unsigned differs = property_differences(rs, m, node);
    tell_sink(rs, RecordKind::Mismatched, m.mode & ATTR_DIRECTORY, dir + name, &master, &actual, {}, differs);
    if (m.mode & ATTR_DIRECTORY)
        write_report(rs, "Mismatched Directory : " + dir + name + "\n" + dir_detail("Master", m.date, m.time, m.mode) +
                             dir_detail("Actual", node.date, node.time, node.attrib) +
                             property_lines(*rs.platform, master, actual, differs));
    else
        write_report(rs, "Mismatched File :      " + dir + name + "\n" +
                             file_detail("Master", m.size, m.date, m.time, m.mode) +
                             file_detail("Actual", node.size, node.date, node.time, node.attrib) +
                             property_lines(*rs.platform, master, actual, differs));
}

void write_missing(RunState& rs, const std::string& dir, const std::string& name, const MasterEntry& m) {
    const EntryFacts master = facts_of(m);
    tell_sink(rs, RecordKind::Missing, m.mode & ATTR_DIRECTORY, dir + name, &master, nullptr);
    if (m.mode & ATTR_DIRECTORY)
        write_report(rs, "Missing Directory :    " + dir + name + "\n" + dir_detail("Master", m.date, m.time, m.mode));
    else
        write_report(rs, "Missing File :         " + dir + name + "\n" +
                             file_detail("Master", m.size, m.date, m.time, m.mode));
}

void write_extra(RunState& rs, const FileNode& node) {
    std::string path = std::string(node.dir_path) + node.name;
    const EntryFacts actual = facts_of(node);
    tell_sink(rs, RecordKind::Extra, node.attrib & ATTR_DIRECTORY, path, nullptr, &actual);
    if (node.attrib & ATTR_DIRECTORY)
        write_report(rs, "Extra Directory :      " + path + "\n" + dir_detail("Actual", node.date, node.time, node.attrib));
    else
        write_report(rs, "Extra File :           " + path + "\n" +
                             file_detail("Actual", node.size, node.date, node.time, node.attrib));
}

void write_removal(RunState& rs, RecordKind kind, bool directory, const char* what, const std::string& path,
                   std::string_view reason) {
    tell_sink(rs, kind, directory, path, nullptr, nullptr, reason);
    write_report(rs, std::string(what) + " " + path + std::string(reason) + "\n");
    // Each removal is in the file before the next one starts: a report, or
    // a record file, that cannot take its line stops the removals.
    if (!rs.output_fp->sync()) fatal_cleanup(rs, "ERROR - Unable to write output file.");
    if (rs.records && !rs.records->healthy()) fatal_cleanup(rs, kRecordsUnwritable);
}

void make_room_for_removal(RunState& rs, const std::string& path) {
    // The longest outcome line, "Unable to remove directory" or a kept line
    // with its reason, and CR LF.
    const size_t room = path.size() + 80;
    if (!rs.output_fp->reserve(room)) fatal_cleanup(rs, "ERROR - Unable to write output file.");
    // A record spells a byte of the path in up to six.
    if (rs.records && !rs.records->reserve(path.size() * 6 + 160)) fatal_cleanup(rs, kRecordsUnwritable);
}

void write_unreadable(RunState& rs, const std::string& dir) {
    ++rs.unreadable;
    tell_sink(rs, RecordKind::Unreadable, true, dir, nullptr, nullptr);
}

void write_summary(RunState& rs) {
    write_report(rs, format_text("\nTRAVO compare summary :\n"
                            "                       Items : %3ld      Matches : %3ld\n"
                            "                Missing : %3ld  Miscompares : %3ld  Extras : %3ld\n\n",
                            rs.items, rs.matches, rs.missing, rs.miscompares, rs.extras));
}

}  // namespace travo
