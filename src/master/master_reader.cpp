#include "master/master_reader.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/master_format.h"
#include "base/origin_line.h"
#include "base/run_state.h"
#include "base/shade.h"
#include "platform/ascii.h"
#include "platform/invariant.h"
#include "platform/platform.h"

namespace travo {

namespace {
// What each byte is to the tokenizer, looked up once a byte: the white
// space of a token read from a text stream, and the digits the numbers of
// a record are made of.
enum : uint8_t { kSpace = 1, kDecimal = 2, kHex = 4 };
constexpr auto kByteClass = [] {
    std::array<uint8_t, 256> c{};
    for (unsigned char b : {' ', '\t', '\n', '\r', '\v', '\f'}) c[b] = kSpace;
    for (int b = '0'; b <= '9'; ++b) c[b] = kDecimal | kHex;
    for (int b = 'a'; b <= 'f'; ++b) c[b] = c[b - 'a' + 'A'] = kHex;
    return c;
}();
bool is_space(char c) { return kByteClass[static_cast<unsigned char>(c)] & kSpace; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value is read as a C string: what follows a NUL byte in its token is
// not part of it.
std::string_view up_to_nul(std::string_view s) { return s.substr(0, s.find('\0')); }

bool x_prefix(std::string_view s) { return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

// The longest marker line rest a feed's block carries; a longer one is read
// by the compare's thread from the stream itself, so a damaged line costs
// no memory.
constexpr size_t kRestMost = 4096;
}  // namespace

bool parse_decimal(std::string_view s, int64_t& value) {
    s = up_to_nul(s);
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) ++i;
    if (i == s.size()) return false;
    uint64_t m = 0;
    for (; i < s.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(s[i]) - '0';
        if (d > 9 || m > (UINT64_MAX - d) / 10) return false;
        m = m * 10 + d;
    }
    constexpr uint64_t kMagnitudeMin = uint64_t{1} << 63;
    if (m > (negative ? kMagnitudeMin : kMagnitudeMin - 1)) return false;
    value = negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
    return true;
}

bool parse_mode(std::string_view s, uint16_t& value) {
    // The "0x" is looked for in the whole token, the digits up to a NUL.
    const bool prefixed = x_prefix(s);
    s = up_to_nul(s);
    if (prefixed) s.remove_prefix(std::min<size_t>(2, s.size()));
    if (s.empty()) return false;
    // strtoull in base 16 takes a prefix of its own, but only before a digit.
    if (x_prefix(s) && s.size() > 2 && hex_digit(s[2]) >= 0) s.remove_prefix(2);
    uint32_t m = 0;
    for (char c : s) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        m = m * 16 + static_cast<uint32_t>(d);
        if (m > 0xffff) return false;
    }
    value = static_cast<uint16_t>(m);
    return true;
}

bool MasterScanner::word(std::string_view& w, size_t most, uint32_t* line_feeds) {
    // Read for someone who knows where the line is: the count starts again.
    on_line_ = 0;
    return word_here(w, most, line_feeds);
}

bool MasterScanner::word_here(std::string_view& w, size_t most, uint32_t* line_feeds) {
    uint32_t lfs = 0;
    for (;;) {
        const std::string_view b = s_.buffered();
        size_t i = 0;
        while (i < b.size() && is_space(b[i])) lfs += b[i++] == '\n';
        s_.consume(i);
        if (i < b.size()) break;
        if (!s_.read_more()) return false;
    }
    if (line_feeds) *line_feeds = lfs;
    for (;;) {
        const std::string_view b = s_.buffered();
        const size_t stop = std::min(b.size(), most);
        size_t i = 0;
        while (i < stop && !is_space(b[i])) ++i;
        // Whole once white space, the bound or the end of the file follows.
        if (i < b.size() || i == most || !s_.read_more()) {
            w = b.substr(0, i);
            s_.consume(i);
            return true;
        }
    }
}

bool MasterScanner::next(MasterToken& t, size_t most) {
    if (!word_here(t.text, most, &t.line_feeds)) return false;
    if (t.line_feeds > 0) on_line_ = 0;
    t.rest = {};
    t.rest_here = false;
    t.kind = t.text.substr(0, 2) == "//"      ? MasterToken::Comment
             : equal_fold(t.text, kEndMarker) ? MasterToken::Marker
                                              : MasterToken::Word;
    if (t.kind == MasterToken::Comment) {
        // A comment goes to its line end whatever its length. Its kind, and
        // whether it marks a listing left out, is all anyone asks of it:
        // skipping may read over the bytes it lay in.
        t.text = t.text == kUnreadKeyword ? kUnreadKeyword : std::string_view("//");
        t.decimal_ok = t.mode_ok = false;
        s_.skip_line();
        on_line_ = 0;
        return true;
    }
    // A marker's line rest is read with it, here or by the reader.
    if (t.kind == MasterToken::Marker) {
        on_line_ = 0;
        read_numbers(t);
        return true;
    }
    // An entry's name, its four values, then its properties to the line end.
    const bool rest =
        props_on_lines_ && t.line_feeds == 0 && on_line_ >= 5 && t.text.size() < most && take_line_rest(t, most);
    ++on_line_;
    if (rest)
        t.decimal_ok = t.mode_ok = false;
    else
        read_numbers(t);
    return true;
}

bool MasterScanner::take_line_rest(MasterToken& t, size_t most) {
    // The words after t, to the first line feed, must be buffered: t's
    // bytes are not to move.
    const std::string_view b = s_.buffered();
    const size_t room = most - t.text.size();
    const void* lf = std::memchr(b.data(), '\n', std::min(b.size(), room));
    if (!lf) return false;
    const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - b.data());
    size_t end = 0;  // past the last word's last byte
    for (size_t i = 0; i < n;) {
        if (is_space(b[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && !is_space(b[j])) ++j;
        const std::string_view w = b.substr(i, j - i);
        if (w.substr(0, 2) == "//" || equal_fold(w, kEndMarker)) return false;
        end = i = j;
    }
    t.text = std::string_view(t.text.data(), t.text.size() + end);
    s_.consume(end);
    return true;
}

void MasterScanner::read_numbers(MasterToken& t) {
    // Most words are plain digits, or a name with a byte no number holds:
    // both told in one pass, without the general rules' look for a NUL.
    const std::string_view w = t.text;
    auto by_the_rules = [&] {
        t.decimal_ok = parse_decimal(w, t.decimal);
        t.mode_ok = parse_mode(w, t.mode);
    };
    if (w.empty() || w.size() > 18) return by_the_rules();
    unsigned every = kDecimal;  // what every byte so far is
    uint64_t decimal = 0;
    uint32_t mode = 0;
    for (char ch : w) {
        const uint8_t c = kByteClass[static_cast<unsigned char>(ch)];
        if (!(c & kHex)) {
            // A sign, a prefix or a NUL: the rules decide. Anything else
            // ahead of a NUL, and no number reads past it.
            if (ch == '+' || ch == '-' || ch == 'x' || ch == 'X' || ch == '\0') return by_the_rules();
            t.decimal_ok = t.mode_ok = false;
            return;
        }
        every &= c;
        decimal = decimal * 10 + static_cast<unsigned>(ch - '0');
        mode = std::min<uint32_t>(mode * 16 + static_cast<uint32_t>(c & kDecimal ? ch - '0' : (ch | 0x20) - 'a' + 10),
                                  0x10000);
    }
    t.decimal_ok = every & kDecimal;
    if (t.decimal_ok) t.decimal = static_cast<int64_t>(decimal);
    t.mode_ok = mode <= 0xffff;
    if (t.mode_ok) t.mode = static_cast<uint16_t>(mode);
}

bool MasterScanner::short_rest(std::string_view& rest, size_t most) {
    for (;;) {
        const std::string_view b = s_.buffered();
        const size_t lf = b.substr(0, most + 1).find('\n');
        if (lf != std::string_view::npos) {
            rest = b.substr(0, lf > 0 && b[lf - 1] == '\r' ? lf - 1 : lf);
            s_.consume(lf + 1);
            return true;
        }
        if (b.size() > most) return false;
        if (!s_.read_more()) {
            // The end of the file, or a buffer too small to tell.
            if (!s_.at_file_end()) return false;
            rest = b.substr(0, !b.empty() && b.back() == '\r' ? b.size() - 1 : b.size());
            s_.consume(b.size());
            return true;
        }
    }
}

// The directories the compare will go down into, in the order it will: the
// nesting followed as the compare reads it (an entry with the directory bit,
// not "." or "..", opens a listing its end marker closes). Only ever a hint:
// at anything it cannot follow it stops, and the compare's reading is what
// finds a file damaged.
class DirHints {
public:
    DirHints(size_t most) : most_(most) {}
    bool on = false;
    // travo's own form: tokens after an entry's values on its line are its
    // properties, no name.
    bool props_on_lines = false;
    // Each nested directory's path below the search path, blanks back.
    std::vector<std::string> batch;

    void take(const MasterToken& t) {
        try {
            follow(t);
        } catch (const std::bad_alloc&) {
            on = false;
        }
    }

private:
    void follow(const MasterToken& t) {
        if (field_ == 0) {
            if (t.kind == MasterToken::Comment) return;
            if (after_values_ && t.line_feeds == 0 && t.kind == MasterToken::Word) return;
            after_values_ = false;
            if (t.kind == MasterToken::Marker) {
                // The search path's own marker ends what can be hinted.
                if (depth_.empty()) {
                    on = false;
                    return;
                }
                path_.resize(depth_.back());
                depth_.pop_back();
                return;
            }
            // A name cut at the bound is one the compare refuses.
            if (t.text.size() >= most_) {
                on = false;
                return;
            }
            name_.assign(t.text);
            field_ = 1;
            return;
        }
        if (t.kind != MasterToken::Word) {
            on = false;
            return;
        }
        if (field_ < 4) {
            ++field_;
            return;
        }
        field_ = 0;
        after_values_ = props_on_lines;
        if (!t.mode_ok) {
            on = false;
            return;
        }
        if (!(t.mode & ATTR_DIRECTORY) || name_ == "." || name_ == "..") return;
        depth_.push_back(path_.size());
        shade_to_blanks(name_);
        if (!path_.empty()) path_ += '\\';
        path_ += name_;
        batch.push_back(path_);
    }

    const size_t most_;
    int field_ = 0;              // the next token: the name, or which of the four values
    bool after_values_ = false;  // an entry's values have ended its line so far
    std::string name_;
    std::string path_;           // of the listing being read, below the search path
    std::vector<size_t> depth_;  // the length of path_ above each nested listing
};

// The feed: a producer thread scans tokens into blocks, the compare's thread
// takes them in order. Blocks go round between a free list and a queue of
// full ones, so memory stays at `blocks` blocks whatever the file's length.
//
// Invariants, under mu_ (check()):
// - every block is in exactly one place: free_, full_, the consumer's cur_,
//   or the producer's hands (at most one), so the count is always blocks;
// - a block whose end is not More is the producer's last: it touches the
//   stream no more once it handed that over (done_), and cur_ never goes
//   back once it holds one;
// - while handed_back_, the producer waits and the compare's thread alone
//   reads the stream (the rest of a marker line too long for a block), and
//   the block with that marker is the last queued;
// - stop_ is set only by the compare's thread, which then joins; a producer
//   that sees it leaves without touching the stream again.
class MasterFeed {
public:
    MasterFeed(TextStream& s, size_t most, bool props_on_lines, const MasterFeedSettings& settings)
        : scan_(s, props_on_lines),
          most_(most),
          block_tokens_(std::max<size_t>(settings.block_tokens, 1)),
          hints_(most) {
        const size_t n = std::max<size_t>(settings.blocks, 2);
        // All memory first: once the thread runs, only a name's bytes may grow.
        blocks_.reserve(n);
        free_.reserve(n);
        full_.assign(n, nullptr);
        for (size_t i = 0; i < n; ++i) {
            blocks_.push_back(std::make_unique<Block>());
            blocks_.back()->tokens.reserve(block_tokens_);
            // An entry line's properties come as one token of some 60 bytes.
            blocks_.back()->bytes.reserve(block_tokens_ * (props_on_lines ? 24 : 12));
            free_.push_back(blocks_.back().get());
        }
    }
    ~MasterFeed() { stop(); }

    // hint_below: the search path, whose directories the host is told of
    // as they come; empty for none.
    void start(Platform& platform, const std::string& hint_below) {
        if (!hint_below.empty()) {
            files_ = &platform.files();
            files_->expect_dirs_below(hint_below);
            hints_.on = true;
            hints_.props_on_lines = platform.traits().master_form != nullptr;
        }
        // Breaks are the compare's thread's: it is the one that acts on them.
        platform.process().with_breaks_held([&] { thread_ = std::thread([this] { produce(); }); });
    }

    // The compare's thread: the next token; false at the end of the file.
    bool take(MasterToken& t) {
        while (!cur_ || at_ == cur_->tokens.size()) {
            if (cur_ && cur_->end == End::EndOfFile) return false;
            if (cur_ && cur_->end == End::NoMemory) throw std::bad_alloc();
            next_block();
        }
        const Fed& f = cur_->tokens[at_++];
        const char* b = cur_->bytes.data();
        t.text = std::string_view(b + f.at, f.length);
        t.kind = static_cast<MasterToken::Kind>(f.kind);
        t.rest_here = f.flags & kRestHere;
        t.decimal_ok = f.flags & kDecimalOk;
        t.mode_ok = f.flags & kModeOk;
        t.mode = f.mode;
        if (f.flags & kWide) {
            const Wide w = wide_of(*cur_, f);
            t.line_feeds = w.line_feeds;
            t.decimal = w.decimal;
            t.rest = t.rest_here ? std::string_view(b + f.at + f.length, w.rest_length) : std::string_view();
        } else {
            t.line_feeds = f.line_feeds;
            t.decimal = f.decimal;
            t.rest = {};
        }
        return true;
    }

    // The compare's thread read a marker line's rest itself: the stream goes back.
    void rest_read() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            check();
            TRAVO_CHECK(handed_back_, "master feed", "the stream given back without being handed over");
            handed_back_ = false;
        }
        to_producer_.notify_one();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
        }
        to_producer_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    enum class End : uint8_t { More, EndOfFile, NoMemory };
    // A token in 16 bytes: the blocks go from one core to the other, and
    // their bytes are what the hand-over costs. What does not fit, rare (a
    // marker's rest, a number beyond 32 bits, a run of 65,535 line feeds or
    // more), is in a Wide record just ahead of its text.
    enum Flag : uint8_t { kRestHere = 1, kDecimalOk = 2, kModeOk = 4, kWide = 8 };
    struct Fed {
        uint32_t at;      // its text in the block's bytes
        int32_t decimal;  // where not Wide
        uint16_t length;
        uint16_t mode;
        uint16_t line_feeds;  // where not Wide
        uint8_t kind;
        uint8_t flags;
    };
    static_assert(sizeof(Fed) == 16);
    struct Wide {
        int64_t decimal;
        uint32_t line_feeds;
        uint32_t rest_length;
    };
    struct Block {
        std::vector<Fed> tokens;
        std::vector<char> bytes;  // each token's text, a marker's rest after it
        End end = End::More;
    };

    static Wide wide_of(const Block& b, const Fed& f) {
        Wide w;
        std::memcpy(&w, b.bytes.data() + f.at - sizeof w, sizeof w);
        return w;
    }
    static void append(std::vector<char>& bytes, std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }

    void check() const {
#if TRAVO_CHECKING
        const size_t held = free_.size() + queued_ + (cur_ ? 1 : 0) + producing_;
        TRAVO_CHECK(held == blocks_.size(), "master feed", "a block lost or in two places");
        TRAVO_CHECK(producing_ <= 1, "master feed", "the producer holds more than one block");
        for (size_t i = 0; i < queued_; ++i) {
            const Block* b = full_[(head_ + i) % full_.size()];
            TRAVO_CHECK(b->end == End::More || i + 1 == queued_, "master feed", "a block queued after the last");
            for (const Fed& f : b->tokens) {
                const bool wide = f.flags & kWide;
                TRAVO_CHECK(!wide || f.at >= sizeof(Wide), "master feed",
                            "a token's wide record before its block's bytes");
                const size_t rest = wide && (f.flags & kRestHere) ? wide_of(*b, f).rest_length : 0;
                TRAVO_CHECK(size_t{f.at} + f.length + rest <= b->bytes.size(), "master feed",
                            "a token beyond its block's bytes");
            }
        }
        TRAVO_CHECK(!cur_ || cur_->end == End::More || queued_ == 0, "master feed", "a block after the last one taken");
        TRAVO_CHECK(!handed_back_ || producing_ == 0, "master feed",
                    "the stream handed back while a block is being filled");
        TRAVO_CHECK(queued_ == 0 || full_[(head_ + queued_ - 1) % full_.size()]->end == End::More || done_,
                    "master feed", "the last block queued before the producer was done");
#endif
    }

    void next_block() {
        bool last = false;
        {
            std::unique_lock<std::mutex> lock(mu_);
            check();
            // The marker that handed the stream back ends the last block
            // queued: past it, its rest must be read before any more come.
            TRAVO_CHECK(!handed_back_ || queued_ != 0, "master feed",
                        "a block asked for while the stream is handed back");
            if (cur_) {
                free_.push_back(cur_);
                cur_ = nullptr;
                to_producer_.notify_one();
            }
            to_consumer_.wait(lock, [&] { return queued_ > 0; });
            cur_ = full_[head_];
            head_ = (head_ + 1) % full_.size();
            --queued_;
            at_ = 0;
            last = cur_->end != End::More;
            check();
        }
        // The producer leaves right after its last block: join it now, so
        // that no thread outlives the reading of the file.
        if (last && thread_.joinable()) thread_.join();
    }

public:
    bool waits_for_room() {
        std::lock_guard<std::mutex> lock(mu_);
        return waiting_for_room_;
    }

private:
    Block* wait_free() {
        std::unique_lock<std::mutex> lock(mu_);
        waiting_for_room_ = free_.empty();
        to_producer_.wait(lock, [&] { return stop_ || !free_.empty(); });
        waiting_for_room_ = false;
        if (stop_) return nullptr;
        Block* b = free_.back();
        free_.pop_back();
        producing_ = 1;
        check();
        return b;
    }

    // False when the feed was stopped meanwhile.
    bool hand_over(Block* b, bool hand_back) {
        std::unique_lock<std::mutex> lock(mu_);
        full_[(head_ + queued_) % full_.size()] = b;
        ++queued_;
        producing_ = 0;
        if (b->end != End::More) done_ = true;
        handed_back_ = hand_back;
        check();
        to_consumer_.notify_one();
        if (hand_back) to_producer_.wait(lock, [&] { return stop_ || !handed_back_; });
        return !stop_;
    }

    // The block's directories to the host before the block goes, so that
    // its workers can start on them.
    void send_hints() {
        if (hints_.batch.empty()) return;
        files_->expect_dirs(hints_.batch);
        hints_.batch.clear();
    }

    void produce() {
        Block* b = nullptr;
        try {
            for (;;) {
                b = wait_free();
                if (!b) return;
                b->tokens.clear();
                b->bytes.clear();
                b->end = End::More;
                bool hand_back = false;
                MasterToken t;
                while (b->tokens.size() < block_tokens_ && !hand_back) {
                    if (!scan_.next(t, most_)) {
                        b->end = End::EndOfFile;
                        break;
                    }
                    Fed f{};
                    f.length = static_cast<uint16_t>(t.text.size());
                    f.kind = t.kind;
                    f.flags = (t.decimal_ok ? kDecimalOk : 0) | (t.mode_ok ? kModeOk : 0);
                    f.mode = t.mode;
                    const bool wide = t.kind == MasterToken::Marker || t.line_feeds >= UINT16_MAX ||
                                      (t.decimal_ok && (t.decimal < INT32_MIN || t.decimal > INT32_MAX));
                    Wide w{t.decimal, t.line_feeds, 0};
                    if (wide) {
                        f.flags |= kWide;
                        append(b->bytes, std::string_view(reinterpret_cast<const char*>(&w), sizeof w));
                    } else {
                        f.line_feeds = static_cast<uint16_t>(t.line_feeds);
                        f.decimal = static_cast<int32_t>(t.decimal);
                    }
                    f.at = static_cast<uint32_t>(b->bytes.size());
                    append(b->bytes, t.text);
                    if (t.kind == MasterToken::Marker) {
                        std::string_view rest;
                        const bool rest_here = scan_.short_rest(rest, kRestMost);
                        if (rest_here) {
                            f.flags |= kRestHere;
                            w.rest_length = static_cast<uint32_t>(rest.size());
                            std::memcpy(b->bytes.data() + f.at - sizeof w, &w, sizeof w);
                            append(b->bytes, rest);
                        }
                        hand_back = !rest_here;
                    }
                    b->tokens.push_back(f);  // reserved: no allocation
                    if (hints_.on) hints_.take(t);
                }
                send_hints();
                const bool last = b->end != End::More;
                Block* given = b;
                b = nullptr;
                if (!hand_over(given, hand_back) || last) return;
            }
        } catch (const std::bad_alloc&) {
            // Raised on the compare's thread where it reaches this point,
            // as if its own allocation had failed there.
            if (b) {
                b->end = End::NoMemory;
                hand_over(b, false);
            }
        }
    }

    MasterScanner scan_;
    const size_t most_;
    const size_t block_tokens_;
    std::vector<std::unique_ptr<Block>> blocks_;
    // The producer's alone once it runs.
    DirHints hints_;
    Files* files_ = nullptr;

    std::mutex mu_;
    std::condition_variable to_producer_, to_consumer_;
    std::vector<Block*> free_;
    std::vector<Block*> full_;  // a ring of queued_ blocks from head_
    size_t head_ = 0, queued_ = 0;
    size_t producing_ = 0;
    bool handed_back_ = false;
    bool waiting_for_room_ = false;
    bool done_ = false;
    bool stop_ = false;

    // The compare's thread alone.
    Block* cur_ = nullptr;
    size_t at_ = 0;
    std::thread thread_;
};

MasterReader::MasterReader(TextStream& s, size_t most, bool props_on_lines, const MasterFeedSettings& settings)
    : s_(s), scan_(s, props_on_lines), most_(most), props_on_lines_(props_on_lines), settings_(settings) {}

MasterReader::~MasterReader() { stop(); }

bool MasterReader::next(MasterToken& t) {
    if (has_back_) {
        has_back_ = false;
        t = back_;
        return true;
    }
    return feed_ ? feed_->take(t) : scan_.next(t, most_);
}

void MasterReader::put_back(const MasterToken& t) {
    back_ = t;
    has_back_ = true;
}

void MasterReader::marker_rest(const MasterToken& t, std::string* out) {
    if (t.rest_here) {
        if (out) out->assign(t.rest);
        return;
    }
    if (out)
        s_.read_line(*out);
    else
        s_.skip_line();
    if (feed_) feed_->rest_read();
}

bool MasterReader::start_feed(Platform& platform, const std::string& hint_below) {
    if (feed_ || has_back_) return feeding();
    try {
        auto feed = std::make_unique<MasterFeed>(s_, most_, props_on_lines_, settings_);
        feed->start(platform, hint_below);
        feed_ = std::move(feed);
    } catch (const std::bad_alloc&) {
        // No room for the blocks: the file is read here, as without a thread.
    } catch (const std::system_error&) {
        // No thread to be had: the same.
    }
    return feeding();
}

bool MasterReader::feed_waits_for_room() const { return feed_ && feed_->waits_for_room(); }

void MasterReader::stop() {
    // Where the thread left the stream is no point of the listing: nothing
    // reads it after this.
    feed_.reset();
    has_back_ = false;
    scan_.line_read();
}

}  // namespace travo
