/*
 * Checks the one-line text form of a MasterOrigin in both directions. A path is escaped into a
 * single token, joined with device, inode and times into a line, and parsed back to equal fields.
 * Lines that stray from the form must be refused as a whole, leaving the origin marked not
 * present.
 */
#include <gtest/gtest.h>

#include "base/origin_line.h"

namespace travo::test {
namespace {

TEST(OriginLine, EveryByteOfAPathComesBackAndThePathStaysOneToken) {
    std::string all;
    // NUL is left out because a path cannot hold it; the parser refuses \000 further down.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string escaped = escape_path("/" + all);
    // A blank or control byte would split the line's tokens. Bytes from 0x80 up fail this test
    // whether char is signed or not.
    for (char c : escaped) EXPECT_TRUE(c > ' ' && c < 0x7f) << int(static_cast<unsigned char>(c));
    std::string back;
    ASSERT_TRUE(unescape_path(escaped, back));
    EXPECT_EQ(back, "/" + all);
    // Escapes are three octal digits: blank is 32, so \040; backslash 92 is \134, newline 10 is
    // \012 and 0xff is \377.
    EXPECT_EQ(escape_path("/a b\\c\n\xff"), "/a\\040b\\134c\\012\\377");
}

TEST(OriginLine, TheLineWrittenIsTheLineRead) {
    MasterOrigin o;
    o.present = true;
    o.path = "/home/u/odd \\name\n\xfe";
    // The largest 64-bit value must survive; one more, ending in 616, is refused among the damaged
    // lines.
    o.device = 18446744073709551615ull;
    o.inode = 42;
    o.made_sec = 1718000000;
    // Must be padded to nine digits, .000000005, since a bare .5 would read as half a second.
    o.made_nsec = 5;
    const std::string line = origin_line(o);
    EXPECT_EQ(line,
              "//travo-origin /home/u/odd\\040\\134name\\012\\376 18446744073709551615:42 1718000000.000000005\n");
    MasterOrigin r;
    // The parser takes the line without its newline, hence the cut of the last byte.
    ASSERT_TRUE(parse_origin_line(line.substr(0, line.size() - 1), r));
    EXPECT_TRUE(r.present);
    EXPECT_EQ(r.path, o.path);
    EXPECT_EQ(r.device, o.device);
    EXPECT_EQ(r.inode, o.inode);
    EXPECT_EQ(r.made_sec, o.made_sec);
    EXPECT_EQ(r.made_nsec, o.made_nsec);
    EXPECT_FALSE(r.birth_known);
    // With the root's birth time beside its identity.
    o.birth_known = true;
    o.birth_sec = 1600000000;
    o.birth_nsec = 123;
    const std::string born = origin_line(o);
    EXPECT_NE(born.find(" 18446744073709551615:42:1600000000.000000123 1718000000.000000005\n"), std::string::npos)
        << born;
    ASSERT_TRUE(parse_origin_line(born.substr(0, born.size() - 1), r));
    EXPECT_TRUE(r.birth_known);
    EXPECT_EQ(r.birth_sec, 1600000000);
    EXPECT_EQ(r.birth_nsec, 123);
    EXPECT_EQ(r.inode, 42u);
}

TEST(OriginLine, ADamagedLineIsNoOrigin) {
    const char* const damaged[] = {
        "//travo-origin",
        "//travo-origin /t",
        "//travo-origin /t 1:2",
        "//travo-origin /t 1:2 3.000000000 more",
        "//travo-origin t 1:2 3.000000000",        // not absolute
        "//travo-origin /t\\9 1:2 3.000000000",    // an escape of no three octal digits
        "//travo-origin /t\\000 1:2 3.000000000",  // a NUL byte
        "//travo-origin /t\\400 1:2 3.000000000",  // more than a byte
        "//travo-origin /t\\01 1:2 3.000000000",   // cut short
        "//travo-origin /t 12 3.000000000",        // no colon
        "//travo-origin /t 1:x 3.000000000",
        "//travo-origin /t :2 3.000000000",
        "//travo-origin /t 18446744073709551616:2 3.000000000",
        "//travo-origin /t 1:2 3",    // no nanoseconds
        "//travo-origin /t 1:2 3.5",  // not nine digits
        "//travo-origin /t 1:2 .000000000",
        "//travo-origin /t 1:2 3.00000000x",
        "//travo-originx /t 1:2 3.000000000",
        "//travo-origin /t 1:2: 3.000000000",   // a birth time of nothing
        "//travo-origin /t 1:2:4 3.000000000",  // no nanoseconds to it
        "//travo-origin /t 1:2:4.000000000:5 3.000000000",
    };
    for (const char* line : damaged) {
        MasterOrigin o;
        // Set beforehand so that the check below shows the parser clearing it on failure.
        o.present = true;
        EXPECT_FALSE(parse_origin_line(line, o)) << line;
        EXPECT_FALSE(o.present) << line;
    }
    MasterOrigin o;
    // A tab separates tokens as well as a blank, device and inode may be 0, and seconds may be
    // negative.
    EXPECT_TRUE(parse_origin_line("//travo-origin\t/ 0:0 -1.999999999", o));
    EXPECT_EQ(o.path, "/");
    EXPECT_EQ(o.made_sec, -1);
}

}  // namespace
}  // namespace travo::test
