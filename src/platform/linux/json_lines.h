// The compare's records as JSON Lines: one object a line, keys in a fixed
// order, and a last line with the counts and the exit status.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/run_state.h"
#include "compare/records.h"

namespace travo::linux_cli {

// A name's bytes as a JSON string's content: valid UTF-8 as it is, every
// other byte as the escape \udcXX (XX the byte), as Python's surrogateescape
// and os.fsencode read it back.
std::string json_text(std::string_view bytes);
// DDMMYY and HHMMSS as ISO 8601 local time; years 80 to 99 are 1980 to 1999.
std::string iso_date(int32_t date, int32_t time);
// A record's path below the search path, components joined by "/"; "." for
// the search path itself.
std::string relative_path(std::string_view path, std::string_view search_path);
// One record as its line, without the line feed. escaped: the core spells
// names in the Linux form's escape, and the line gives the host's bytes.
std::string json_record(const Record& r, std::string_view search_path, bool escaped = false);

class JsonLines : public RecordSink {
public:
    // fd: an open file or standard output, written in blocks.
    // before_write: called before each block goes out.
    JsonLines(int fd, const RunState& rs, std::function<void()> before_write = {})
        : fd_(fd), rs_(rs), before_write_(std::move(before_write)) {}
    void record(const Record& r) override;
    // In a regular file the room is written ahead and given back at the end;
    // elsewhere (a pipe, a terminal, a file appended to) nothing can be
    // taken ahead, and only a failed write tells.
    bool reserve(size_t bytes) override;
    bool healthy() const override { return !failed_; }
    // The summary line, and everything handed to the file; false when any
    // write failed.
    bool finish(int status);

private:
    void flush();
    bool room_can_be_taken();

    int fd_;
    const RunState& rs_;
    std::function<void()> before_write_;
    std::string buffer_;
    bool failed_ = false;
    long removed_ = 0;
    int room_ = -1;  // whether room can be taken ahead: -1 not asked yet
    bool reserved_ = false;
};

}  // namespace travo::linux_cli
