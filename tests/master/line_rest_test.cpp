// travo's own form: an entry's properties may come from the scanner as one
// word to the line end; split at its blanks, it is the words one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/master_format.h"
#include "master/master_reader.h"
#include "support/byte_source.h"

namespace travo::test {
namespace {

using namespace std::string_literals;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Each word as "kind:line feeds:text", with ":decimal" and ":mode" where it
// may be a value (one of the first five on its line: no one reads the
// numbers of a property), a marker's line rest read as the reader reads it;
// `joined` counts the words that came as more.
std::vector<std::string> words(const std::string& text, bool props_on_lines, size_t buffer, size_t most, int& joined) {
    TextStream s(std::make_unique<Bytes>(text), OpenMode::Read);
    if (buffer) s.set_buffer_size(buffer);
    MasterScanner scan(s, props_on_lines);
    std::vector<std::string> out;
    joined = 0;
    size_t on_line = 0;
    for (MasterToken t; scan.next(t, most);) {
        if (t.line_feeds > 0) on_line = 0;
        const std::string_view w = t.text;
        size_t i = 0, pieces = 0;
        while (i < w.size() || (w.empty() && pieces == 0)) {
            while (i < w.size() && blank(w[i])) ++i;
            size_t j = i;
            while (j < w.size() && !blank(w[j])) ++j;
            std::string one = std::to_string(t.kind) + ":" + std::to_string(pieces ? 0 : t.line_feeds) + ":" +
                              std::string(w.substr(i, j - i));
            if (on_line++ < 5) {
                if (t.decimal_ok) one += ":d" + std::to_string(t.decimal);
                if (t.mode_ok) one += ":m" + std::to_string(t.mode);
            }
            out.push_back(one);
            ++pieces;
            i = j;
        }
        if (pieces > 1) ++joined;
        if (t.kind != MasterToken::Word) on_line = 0;
        if (t.kind == MasterToken::Marker) {
            std::string_view rest;
            if (scan.short_rest(rest, 16)) {
                out.push_back("rest:" + std::string(rest));
            } else {
                s.skip_line();
                scan.line_read();
                out.push_back("rest skipped");
            }
        }
    }
    return out;
}

TEST(LineRest, PropertiesAsOneWordSplitIntoTheWordsReadOneByOne) {
    const std::string props = " type=file mode=0644 uid=0 gid=0 time=1.000000000";
    struct Case {
        std::string text;
        bool joins;  // with the whole file in the buffer
    } cases[] = {
        {"a 1 2 3 10" + props + "\nb 4 5 6 20" + props + " sha256=00\n", true},
        {"l 1 2 3 4 type=link mode=0777 uid=0 gid=0 time=1.000000000 link=/a//b\n", true},
        {"a 1 2 3 10" + props + " // note x y z\nb 1 2 3 10 //travo-unread\n", false},
        {"a 1 2 3 10 type=file directoryend a b c d e f\nb 1 2 3 10 type=x DIRECTORYEND\n", false},
        {"a 1 2 3 10 type=x y z //\nb 1 2 3 10 DirectoryEnd\n", false},
        {"a 1 2 3 10\ttype=file\v mode=0644 \f uid=0\r\nb 1 2 3 10 x \r\n", true},
        {"a\n1 2 3 10 type=file mode=0644 uid=0\n2 3 4 5 6 7 8\n", true},
        {"x 1 2 3 4 5 6 7", false},
        {"a 1 2 3 10 ty\0pe=x 0x1F 12\n"s, true},
        {"a 1 2 3 10 type=file mode=0644 link=" + std::string(60, 'L') + "\n", false},
        {"a 1 2 3 10 type=" + std::string(45, 'T') + "\n", false},
        {"\n\na 1 2 3 10 b c\n\n\nd 1 2 3 10 e f\n", true},
    };
    for (const Case& c : cases) {
        for (size_t buffer : {size_t{0}, size_t{9}, size_t{40}}) {
            int joined_plain = 0, joined = 0;
            const std::vector<std::string> plain = words(c.text, false, buffer, 40, joined_plain);
            EXPECT_EQ(joined_plain, 0);
            EXPECT_EQ(words(c.text, true, buffer, 40, joined), plain) << c.text << ", buffer " << buffer;
            if (buffer == 0) {
                EXPECT_EQ(joined > 0, c.joins) << c.text;
            }
        }
    }
}

}  // namespace
}  // namespace travo::test
