// What a compare found and did, entry by entry, for a reader other than the
// report (a machine-readable log). The report stays the record; a sink only
// sees the same facts as they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/entry_props.h"

namespace travo {

enum class RecordKind { Mismatched, Missing, Extra, Removed, Kept, Unable, WouldRemove, Unreadable };

// An entry's recorded or listed facts: DDMMYY, HHMMSS, the attribute word.
struct EntryFacts {
    int64_t size = 0;
    int32_t date = 0;
    int32_t time = 0;
    uint16_t mode = 0;
    // travo's own form: the entry's own properties and a link's target, as
    // the master file spells it; null where not known.
    const EntryProps* props = nullptr;
    std::string_view link{};
};

struct Record {
    RecordKind kind;
    bool directory = false;
    std::string_view path;    // the full path, as the report names it
    const EntryFacts* master = nullptr;
    const EntryFacts* actual = nullptr;
    std::string_view reason;  // why an entry was kept, as the report says it
    unsigned differs = 0;     // a mismatch of own properties: the PropCheck bits that differ
};

// How a run ends when a record sink fails before a removal.
inline constexpr const char* kRecordsUnwritable = "ERROR - Unable to write record file.";

class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void record(const Record& r) = 0;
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

}  // namespace travo
