// travo's own report, for people and for grep: one line per fact, a fixed
// leading word per kind (the words the JSON names its records by), then the
// entry's type, its facts as KEY=VALUE (a change as OLD->NEW), and its path
// last, relative to DIR and quoted as travo's messages quote names, so a
// line holds one entry whatever bytes its name holds. The head's lines
// begin with "# "; the last line is the summary.
#pragma once

#include <string>
#include <string_view>

#include "compare/records.h"

namespace travo::linux_cli {

// How every such report begins, by which a report may be written over one.
inline constexpr std::string_view kTextReportMark = "# travo report ";

struct TextReportSetup {
    std::string dir;         // absolute, as the host spells it
    std::string master;      // absolute, as the host spells it
    bool verbose = false;    // a "checking" line for each directory
    bool escaped = true;     // the core spells names in the Linux form's escape
    std::string new_master;  // a diff's later file, absolute; empty for a compare
};

class TextReport : public ReportLayout {
public:
    explicit TextReport(TextReportSetup setup) : setup_(std::move(setup)) {}
    std::string head(const RunFacts& run) override;
    std::string level(std::string_view dir) override;
    std::string record(const Record& r) override;
    std::string refusal(RemovalRefusal why, long limit) override;
    std::string summary(const RunTotals& t) override;

private:
    // A core path as the line's last field.
    std::string path_field(std::string_view path) const;

    TextReportSetup setup_;
    std::string search_path_;
    OptionFlags options_ = 0;
    long removed_ = 0, kept_ = 0, unable_ = 0, would_remove_ = 0;
};

}  // namespace travo::linux_cli
