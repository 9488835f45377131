// What a compare found and did, entry by entry, as values: the report's
// lines and a machine-readable log are both written from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "base/entry_time.h"
#include "base/run_state.h"
#include "platform/entry_props.h"

namespace travo {

enum class RecordKind { Mismatched, Missing, Extra, Removed, Kept, Unable, WouldRemove, Unreadable };

// An entry's recorded or listed facts: DDMMYY, HHMMSS, the attribute word,
// and what the date leaves out of its year.
struct EntryFacts {
    int64_t size = 0;
    int32_t date = 0;
    int32_t time = 0;
    uint16_t mode = 0;
    DateEra era = DateEra::ByRule;
    // travo's own form: the entry's own properties and a link's target, as
    // the master file spells it; null where not known.
    const EntryProps* props = nullptr;
    std::string_view link{};
};

struct Record {
    RecordKind kind;
    bool directory = false;
    std::string_view path;  // the full path, as the core spells it
    const EntryFacts* master = nullptr;
    const EntryFacts* actual = nullptr;
    Fate fate = Fate::Untouched;  // Kept: why the entry stayed
    unsigned differs = 0;         // a mismatch of own properties: the PropCheck bits that differ
};

// What a report's head tells of the run.
struct RunFacts {
    std::tm started{};
    std::string_view search_path;
    std::string_view master_path;
    std::string_view output_path;
    OptionFlags options = 0;
    // Where the form records an entry's own properties: those compared
    // (PropCheck bits); 0 where it records none.
    unsigned checks = 0;
};

// What the summary counts.
struct RunTotals {
    Count items = 0, matches = 0, miscompares = 0, missing = 0, extras = 0, unreadable = 0;
    RemovalRefusal refused = RemovalRefusal::None;
};

// The words a reader other than the classic report knows the values by,
// the same in every such reader.
const char* kind_name(RecordKind kind);
// Why an entry was kept; empty for a fate that keeps nothing.
const char* fate_name(Fate fate);
// Why nothing was removed; null for None.
const char* refusal_name(RemovalRefusal why);

class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void record(const Record& r) = 0;
    // The counts, once the compare has them all (not reached when the run
    // fails first).
    virtual void totals(const RunTotals& t) { (void)t; }
    // Room for a record of about `bytes`, taken before a removal so that the
    // record of what it did cannot fail to be written; false when it cannot
    // be had, or a write has failed.
    virtual bool reserve(size_t bytes) {
        (void)bytes;
        return healthy();
    }
    // Whether every record so far has been handed on. A removal never
    // starts once one has not: its record could not be written.
    virtual bool healthy() const { return true; }
};

// A report laid out by a front end, in place of the classic one: each call
// gives the text to write ("\n" ends a line), empty for nothing. The core
// keeps the report's file and its guarantees (room before each removal,
// each removal's line written before the next starts).
class ReportLayout {
public:
    virtual ~ReportLayout() = default;
    // Whether a line ends with a line feed alone, not CR LF.
    virtual bool line_feed_ends() const { return true; }
    virtual std::string head(const RunFacts& run) = 0;
    // A directory the walk comes to.
    virtual std::string level(std::string_view dir) = 0;
    virtual std::string record(const Record& r) = 0;
    // Option R refused; limit: the cap, where that was why.
    virtual std::string refusal(RemovalRefusal why, long limit) = 0;
    virtual std::string summary(const RunTotals& t) = 0;
};

}  // namespace travo
