// The compare's records as JSON Lines: one object a line, keys in a fixed
// order, and a last line with the counts and the exit status.
#pragma once

#include "platform/entry_props.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_state.h"
#include "compare/records.h"

namespace travo::linux_cli {

// A name's bytes as a JSON string's content: valid UTF-8 as it is, every
// other byte as the escape \udcXX (XX the byte), as Python's surrogateescape
// and os.fsencode read it back.
std::string json_text(std::string_view bytes);
// Whether DDMMYY and HHMMSS of a master file name a moment of the calendar.
bool is_calendar_time(int32_t date, int32_t time);
// A master file's DDMMYY and HHMMSS as ISO 8601 local time; years 80 to 99
// are 1980 to 1999, 00 to 79 are 2000 to 2079.
std::string iso_date(int32_t date, int32_t time);
// A record's path below the search path, components joined by "/"; "." for
// the search path itself.
std::string relative_path(std::string_view path, std::string_view search_path);
// One record as its line, without the line feed. escaped: the core spells
// names in the Linux form's escape, and the line gives the host's bytes.
std::string json_record(const Record& r, std::string_view search_path, bool escaped = false);

// What the first line tells of a run, so that a reader knows which run
// wrote the file and how.
struct RunLine {
    std::string version;
    std::string started;  // ISO 8601 local time with its UTC offset
    std::string dir;      // absolute, as the host spells it; empty for a diff, which reads no tree
    std::string master;
    std::optional<std::string> new_master;  // a diff's later master file
    unsigned checks = kDefaultChecks;       // --check's words (PropCheck bits)
    bool dir_dates = true, dots = false;
    bool remove_extras = false, dry_run = false, force = false;
    std::optional<long> max_remove;
    int threads = 0;
};
std::string json_run_line(const RunLine& run);
// A time of the host's clock as ISO 8601 local time with its offset:
// 2027-01-03T21:50:04+01:00.
std::string iso_local_time(time_t when);

class JsonLines : public RecordSink {
public:
    // fd: an open file or standard output, written in blocks.
    // before_write: called before each block goes out.
    JsonLines(int fd, const RunState& rs, std::function<void()> before_write = {})
        : fd_(fd), rs_(rs), before_write_(std::move(before_write)) {}
    void record(const Record& r) override;
    void totals(const RunTotals& t) override { totals_ = t; }
    // In a regular file the room is taken ahead, past its end where the file
    // system can (so a run killed leaves no bytes of it), and given back at
    // the end; elsewhere (a pipe, a terminal, a file appended to) nothing can
    // be taken ahead, and only a failed write tells.
    bool reserve(size_t bytes) override;
    // The run line, written at once: the file holds it from the start.
    void start(const RunLine& run);
    // The failure the run ends with, in the words of its message.
    void error(std::string_view message, int status);
    bool healthy() const override { return !failed_ && !gone_; }
    // The summary line, and everything handed to the file; false when any
    // write failed. A reader that went away is no failure: what came after
    // it was dropped.
    // left_out: the listed names no master file can carry.
    bool finish(int status, long left_out);
    bool reader_gone() const { return gone_; }

private:
    void flush();
    bool room_can_be_taken();

    int fd_;
    const RunState& rs_;
    std::function<void()> before_write_;
    std::string buffer_;
    bool failed_ = false;
    bool gone_ = false;
    long removed_ = 0;
    int room_ = -1;  // whether room can be taken ahead: -1 not asked yet
    bool reserved_ = false;
    long long started_ns_ = 0;
    std::optional<RunTotals> totals_;
};

}  // namespace travo::linux_cli
