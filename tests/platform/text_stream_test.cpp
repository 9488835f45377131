/*
 * Runs a text stream over a channel held in memory, which hands out a few bytes at a time when
 * read and collects what is written. The reading tests look at line ends, the Ctrl-Z end and
 * tokens; the writing test looks at when bytes leave the buffer and how a failure comes back. The
 * last test checks fitting text to a number of cells.
 */
#include <gtest/gtest.h>

#include "platform/text_stream.h"
#include "platform/utf8_cells.h"

namespace travo {
namespace {

class Bytes : public ByteChannel {
public:
    explicit Bytes(std::string data, size_t chunk = 3) : data_(std::move(data)), chunk_(chunk) {}
    long read(char* buf, size_t n) override {
        // At most chunk_ bytes a call, so tokens and line ends are split over refills; 0 once the
        // data is used up.
        size_t k = std::min({n, chunk_, data_.size() - at_});
        data_.copy(buf, k, at_);
        at_ += k;
        return static_cast<long>(k);
    }
    bool write(const char* buf, size_t n) override {
        written->append(buf, n);
        return !fail;
    }
    int64_t length() override { return static_cast<int64_t>(written->size()); }
    bool close() override { return true; }
    // Not owned: it has to be set before the stream writes and must outlive it.
    std::string* written = nullptr;
    bool fail = false;

private:
    std::string data_;
    size_t chunk_;
    size_t at_ = 0;
};

TextStream reading(const std::string& data) { return TextStream(std::make_unique<Bytes>(data), OpenMode::Read); }

TEST(TextStream, ReadsCrLfAsLineFeedAndStopsAtCtrlZ) {
    TextStream s = reading("a\r\nb\rc\n\x1aignored");
    std::string got;
    for (int c; (c = s.get()) != -1;) got += static_cast<char>(c);
    EXPECT_EQ(got, "a\nb\rc\n");
}

TEST(TextStream, ReadsTokensWholeAcrossBufferBoundaries) {
    TextStream s = reading("  !SUBTREE.I!\r\nI==> *.C <==\r\n" + std::string(300, 'x') + "\t\x1a tail");
    std::string t;
    std::vector<std::string> tokens;
    while (s.read_token(t)) tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"!SUBTREE.I!", "I==>", "*.C", "<==", std::string(300, 'x')}));
}

TEST(TextStream, ATokenPastItsBoundIsReadOnlyOneBytePastIt) {
    TextStream s = reading("abcd " + std::string(1000, 'y') + "z\r\nnext");
    std::string t;
    ASSERT_TRUE(s.read_token(t, 4));
    EXPECT_EQ(t, "abcd");  // exactly the bound: whole
    // The token of 1001 characters stops at 5, and its remainder stays in the stream until
    // skip_line drops it.
    ASSERT_TRUE(s.read_token(t, 4));
    EXPECT_EQ(t, "yyyyy");  // one past it tells it is too long
    s.skip_line();
    ASSERT_TRUE(s.read_token(t, 4));
    EXPECT_EQ(t, "next");
}

TEST(TextStream, SkipLineEndsAtTheLineFeedOrTheEnd) {
    TextStream s = reading("// comment with words\r\nNEXT\r\nlast line without end");
    s.skip_line();
    std::string t;
    ASSERT_TRUE(s.read_token(t));
    EXPECT_EQ(t, "NEXT");
    s.skip_line();
    s.skip_line();
    s.skip_line();
    EXPECT_FALSE(s.read_token(t));
}

TEST(TextStream, WritesLineFeedsAsCrLfAndReportsAFailedWrite) {
    std::string out;
    auto ch = std::make_unique<Bytes>("");
    ch->written = &out;
    Bytes* raw = ch.get();
    TextStream s(std::move(ch), OpenMode::Write);
    s.write("NAME               42\n");
    EXPECT_TRUE(out.empty());
    // Set only after the write, so the failure first shows when close sends the buffered text; the
    // channel still stores the bytes.
    raw->fail = true;
    EXPECT_FALSE(s.close());
    EXPECT_EQ(out, "NAME               42\r\n");
    EXPECT_FALSE(s.close());
}

TEST(FitCells, CountsCharactersNotBytes) {
    // Three letters of two bytes each fill 3 cells, leaving 2 blanks; counting the 6 bytes would
    // leave none.
    EXPECT_EQ(fit_cells("Жук", 5), "Жук  ");
    EXPECT_EQ(fit_cells("abcdef", 3), "abc");
    EXPECT_EQ(fit_cells("a\xb0"
                        "b",
                        2),
              "a\xb0");
}

}  // namespace
}  // namespace travo
