// The master file's tokens, read where they lie in the stream's buffer, and
// in a compare read ahead on a thread of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/feed_settings.h"
#include "platform/text_stream.h"

namespace travo {

class Platform;

// One white-space-delimited token, and what the readers of a listing need
// to know of it without looking at it again.
struct MasterToken {
    enum Kind : uint8_t {
        Word,
        Comment,  // begins with "//": its line was skipped with it
        Marker,   // the end marker; the rest of its line is in `rest` or still in the stream
    };
    std::string_view text;
    std::string_view rest;    // a marker's line rest, when rest_here
    uint32_t line_feeds = 0;  // in the white space before it
    Kind kind = Word;
    bool rest_here = false;
    bool decimal_ok = false;  // text is a whole decimal number of 64 bits
    bool mode_ok = false;     // text is a whole hexadecimal attribute word
    uint16_t mode = 0;
    int64_t decimal = 0;
};

// As strtoll would read a whole token in base 10: an optional sign, then
// digits only, within 64 bits.
bool parse_decimal(std::string_view text, int64_t& value);
// As the reader of an attribute word takes it: an optional "0x" or "0X",
// then what strtoull reads in base 16 (no sign; one more "0x" before a
// digit), at most 0xFFFF.
bool parse_mode(std::string_view text, uint16_t& value);

class MasterScanner {
public:
    // props_on_lines: travo's own form, whose entry lines end in properties
    // (see next()).
    explicit MasterScanner(TextStream& s, bool props_on_lines = false) : s_(s), props_on_lines_(props_on_lines) {}
    // White space skipped, the next token's first `most` bytes at most (the
    // rest stays unread), valid until the stream is read again; false at the
    // end. line_feeds, when given, counts those in the white space.
    bool word(std::string_view& w, size_t most, uint32_t* line_feeds = nullptr);
    // The same, classified and its numbers read; a comment's line is skipped.
    // With props_on_lines, a word from the sixth on a line on, which only an
    // entry's properties can be, comes with the words after it to the line
    // end as one Word (white space inside; its numbers not read), where the
    // line's end is buffered, the whole is shorter than `most` and none of
    // them is a comment or a marker; otherwise alone, as any word.
    bool next(MasterToken& t, size_t most);
    // After a marker: the rest of its line, when the line (or the file) ends
    // within `most` bytes, which are then read; false otherwise, nothing read.
    bool short_rest(std::string_view& rest, size_t most);
    // Someone else read the stream: the next word may begin a line.
    void line_read() { on_line_ = 0; }

private:
    bool word_here(std::string_view& w, size_t most, uint32_t* line_feeds);
    bool take_line_rest(MasterToken& t, size_t most);
    void read_numbers(MasterToken& t);
    TextStream& s_;
    const bool props_on_lines_;
    // Words next() gave since the last line start it knows of: never more
    // than there are before the next word on its line.
    uint32_t on_line_ = 0;
};

class MasterFeed;

// The one reader of a master file in a compare: tokens from the stream on
// this thread, or from the feed once it runs; one token may be put back.
class MasterReader {
public:
    MasterReader(TextStream& s, size_t most, bool props_on_lines = false, const MasterFeedSettings& settings = {});
    ~MasterReader();
    MasterReader(const MasterReader&) = delete;
    MasterReader& operator=(const MasterReader&) = delete;

    TextStream* stream() const { return &s_; }
    // Before the feed starts only: words of the header and the lists.
    MasterScanner& scanner() { return scan_; }
    bool next(MasterToken& t);
    // The token next() gave last comes again at the next call.
    void put_back(const MasterToken& t);
    // After a marker: the rest of its line into out, or skipped when null.
    void marker_rest(const MasterToken& t, std::string* out);
    // How the feed reads, as the reader was made.
    const MasterFeedSettings& settings() const { return settings_; }
    // Starts the feed's thread; false when reading stays on this thread.
    // hint_below: the search path of a walk through the nested listings,
    // whose directories the feed tells the platform of as it reads them
    // (Files::expect_dirs); empty for none.
    bool start_feed(Platform& platform, const std::string& hint_below = {});
    bool feeding() const { return feed_ != nullptr; }
    // The feed's thread waits for a block to be given back (tests).
    bool feed_waits_for_room() const;
    // Stops the feed and joins its thread; the stream is this thread's again.
    void stop();

private:
    TextStream& s_;
    MasterScanner scan_;
    size_t most_;
    bool props_on_lines_;
    const MasterFeedSettings settings_;
    std::unique_ptr<MasterFeed> feed_;
    MasterToken back_;
    bool has_back_ = false;
};

}  // namespace travo
