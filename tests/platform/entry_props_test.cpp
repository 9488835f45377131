// An entry's own properties: their tokens read back as written, shown as
// people read them, and compared at the steps the tree's times were kept in.
#include "platform/entry_props.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "base/text_format.h"

namespace travo {
namespace {

// append_props writes the line, the loop cuts it at blanks again, and read_prop_token fills a
// second EntryProps piece by piece. The fields sit at the ends of their ranges, so a narrowed or
// signed conversion on either side would show.
TEST(EntryProps, TokensReadBackAsWritten) {
    EntryProps p;
    p.known = true;
    p.type = EntryType::Link;
    p.perm = 07777;
    p.uid = 4294967295u;
    p.gid = 0;
    // Seconds and nanoseconds are written side by side and not summed: the text reads
    // -1.999999999, yet the instant is -1 s plus 999999999 ns, one nanosecond before the epoch.
    p.sec = -1;
    p.nsec = 999999999;
    p.digest_kind = DigestKind::Xxh128;
    p.digest_state = DigestState::Done;
    // The bytes run 0x00, 0x11, 0x22 up to 0xff, so the expected text shows at a glance that they
    // are written in order, two hex digits each.
    for (int i = 0; i < 16; ++i) p.digest[i] = static_cast<uint8_t>(i * 17);
    std::string line;
    // The link text passes unchanged in both directions: %20 is neither escaped again on writing
    // nor decoded on reading, so any escaping is the caller's business.
    append_props(line, p, "..%20x/y");
    EXPECT_EQ(line,
              " type=link mode=7777 uid=4294967295 gid=0 time=-1.999999999 link=..%20x/y "
              "xxh128=00112233445566778899aabbccddeeff");
    EntryProps back;
    std::string link;
    bool has_link = false;
    // Starts at 1 to step over the blank append_props puts before the first token.
    for (size_t at = 1; at < line.size();) {
        // After the last token find returns npos; the min turns that into the line's end, and end
        // + 1 then stops the loop.
        const size_t end = std::min(line.find(' ', at), line.size());
        ASSERT_TRUE(read_prop_token(line.substr(at, end - at), back, link, has_link)) << line.substr(at, end - at);
        at = end + 1;
    }
    EXPECT_EQ(back.type, p.type);
    EXPECT_EQ(back.perm, p.perm);
    EXPECT_EQ(back.uid, p.uid);
    EXPECT_EQ(back.sec, p.sec);
    EXPECT_EQ(back.nsec, p.nsec);
    EXPECT_EQ(digest_hex(back), digest_hex(p));
    EXPECT_TRUE(has_link);
    EXPECT_EQ(link, "..%20x/y");
}

// The expected text comes from snprintf, so append_props and append_number must agree with it byte
// for byte, also for values no real entry has, such as a negative nanosecond count.
TEST(EntryProps, WordsAndNumbersAreWhatAFormattedPrintWrites) {
    struct Case {
        EntryType type;
        uint16_t perm;
        uint32_t uid, gid;
        int64_t sec;
        int32_t nsec;
    } cases[] = {
        {EntryType::File, 0644, 0, 0, 0, 0},
        {EntryType::Socket, 0xffff, UINT32_MAX, 12345, INT64_MAX, 999999999},
        {EntryType::Unknown, 07000, 1, UINT32_MAX, INT64_MIN, 5},
        {EntryType::Char, 01, 10, 100, -1, -1},
        {EntryType::Block, 0, 7, 7, -86400, INT32_MAX},
        {EntryType::Dir, 0755, 1000, 1000, 1799025156, INT32_MIN},
    };
    for (const Case& c : cases) {
        EntryProps p;
        p.type = c.type;
        p.perm = c.perm;
        p.uid = c.uid;
        p.gid = c.gid;
        p.sec = c.sec;
        p.nsec = c.nsec;
        char want[200];
        // The mask cuts a perm of 0xffff to 7777, and 01 is padded to 0001. The width of nine
        // counts the sign: nsec -1 prints as -00000001, while INT32_MIN is longer than the width
        // and prints in full.
        std::snprintf(want, sizeof want,
                      " type=%s mode=%04o uid=%" PRIu32 " gid=%" PRIu32 " time=%" PRId64 ".%09" PRId32,
                      type_name(c.type), c.perm & 07777u, c.uid, c.gid, c.sec, c.nsec);
        // The leading x shows that the text is appended and what the string held before is kept.
        std::string line = "x";
        append_props(line, p, "");
        EXPECT_EQ(line, std::string("x").append(want));
    }
    // Width 22 exceeds the longest value, INT64_MIN with its 20 characters, so padding is met
    // there too. With '0' the sign goes before the fill and with ' ' after it: -7 at width 3 is
    // "-07" or " -7".
    for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{-7}, int64_t{123456789}, INT64_MAX, INT64_MIN})
        for (size_t width : {0, 1, 3, 9, 22})
            for (char fill : {' ', '0'}) {
                char want[64];
                std::snprintf(want, sizeof want, fill == '0' ? "%0*" PRId64 : "%*" PRId64, static_cast<int>(width), v);
                std::string out = "x";
                append_number(out, v, width, fill);
                EXPECT_EQ(out, std::string("x").append(want)) << v << " " << width << " '" << fill << "'";
            }
}

// Tokens are held to the exact form that is written: a mode has four octal digits, a fraction has
// nine digits, a uid fits 32 bits (4294967296 is one too many), keys are lower case and values not
// empty. Two tokens in one string are refused as well, since splitting is the job of
// read_prop_words.
TEST(EntryProps, ValuesThisFormNeverWritesAreRefused) {
    for (const char* token : {"type=door", "mode=644", "mode=0800", "uid=-1", "uid=4294967296", "gid=", "time=1",
                              "time=1.1234567890", "time=1.12345678", "time=x.000000000", "link=", "sha256=00",
                              "sha256="
                              "GG00000000000000000000000000000000000000000000000000000000000000",
                              "md5=00", "noequals", "=1", "Type=file", "type=file0", "uid=0 gid=0"}) {
        EntryProps p;
        std::string link;
        bool has_link = false;
        EXPECT_FALSE(read_prop_token(token, p, link, has_link)) << token;
    }
}

// read_prop_words splits the text at blanks, reads each word and adds a bit to seen for its key.
// Tab, vertical tab, form feed and carriage return count as blanks here, but a newline does not,
// so "uid=0\n" is refused.
TEST(EntryProps, WordsBetweenBlanksReadAsTokensEachKeyOnce) {
    struct Case {
        const char* words;
        bool ok;
        // The key bits expected after a successful read; for a refused line the value is not
        // compared.
        unsigned seen;
    } cases[] = {
        {"type=file mode=0644 uid=1 gid=2 time=3.000000004", true, kPropsNeeded},
        {" \ttype=link\v\fmode=0777\r link=a//b  ", true, kPropType | kPropMode | kPropLink},
        {"", true, 0},
        {"type=file type=file", false, 0},
        {"type=file colour=red", false, 0},
        {"type=file mode", false, 0},
        {"type=file =", false, 0},
        {"type=file uid=0\n", false, 0},
        {"xxh128=00112233445566778899aabbccddeeff sha256=00", false, 0},
    };
    for (const Case& c : cases) {
        EntryProps p;
        std::string link;
        bool has_link = false;
        unsigned seen = 0;
        EXPECT_EQ(read_prop_words(c.words, p, link, has_link, seen), c.ok) << c.words;
        if (c.ok) {
            EXPECT_EQ(seen, c.seen) << c.words;
            // An empty text is accepted but leaves known false: properties count as known once at
            // least one key was read.
            EXPECT_EQ(p.known, seen != 0) << c.words;
        }
    }
    EntryProps p;
    std::string link;
    bool has_link = false;
    unsigned seen = kPropUid;  // from an earlier word of the line
    // A key whose bit is already set is refused across calls just as within one, so seen must
    // start at 0 for a new line and be carried along through the pieces of the same one.
    EXPECT_FALSE(read_prop_words("uid=0", p, link, has_link, seen));
    // Numbers read as they are passed read as the token alone does, at the edges too.
    for (const char* token : {"uid=0",
                              "uid=4294967295",
                              "uid=4294967296",
                              "gid=000000000000000001",
                              "gid=0000000000000000001",
                              "uid=00000000000000000000001",
                              "uid=12x",
                              "uid=-1",
                              "uid=+1",
                              "time=0.000000000",
                              "time=-0.000000001",
                              "time=999999999999999999.999999999",
                              "time=9223372036854775807.000000000",
                              "time=9223372036854775808.000000000",
                              "time=1.0000000000",
                              "time=1.00000000",
                              "time=1.00000000x",
                              "time=.000000000",
                              "time=-.000000000",
                              "time=1..000000000",
                              "time=1.000000000.",
                              "time=--1.000000000"}) {
        EntryProps by_token, by_words;
        std::string l1, l2;
        bool h1 = false, h2 = false;
        // Fresh for each token, so that no key counts as a repeat from the round before.
        unsigned none = 0;
        const bool ok = read_prop_token(token, by_token, l1, h1);
        // Only agreement is asked for: whether a borderline token, such as a gid padded to 19
        // digits, is accepted is not fixed here, but both readers must decide alike.
        EXPECT_EQ(read_prop_words(token, by_words, l2, h2, none), ok) << token;
        // After a refusal the fields are not compared, so they may differ between the two readers.
        if (!ok) continue;
        EXPECT_EQ(by_words.uid, by_token.uid) << token;
        EXPECT_EQ(by_words.gid, by_token.gid) << token;
        EXPECT_EQ(by_words.sec, by_token.sec) << token;
        EXPECT_EQ(by_words.nsec, by_token.nsec) << token;
    }
}

TEST(EntryProps, PermissionsAsLsShowsThem) {
    struct Case {
        uint16_t perm;
        const char* text;
    };
    // The special bits take the place of an x: 04755 has the owner's x and shows s, 04644 lacks it
    // and shows S. The sticky bit does the same with t and T in the last place.
    for (const Case& c : {Case{0, "--------- (0000)"}, Case{0644, "rw-r--r-- (0644)"}, Case{04755, "rwsr-xr-x (4755)"},
                          Case{04644, "rwSr--r-- (4644)"}, Case{02750, "rwxr-s--- (2750)"},
                          Case{01777, "rwxrwxrwt (1777)"}, Case{01776, "rwxrwxrwT (1776)"}})
        EXPECT_EQ(perm_text(c.perm), c.text);
}

TEST(EntryProps, TimesInIsoUtcWithNanosecondsInAnyYear) {
    struct Case {
        int64_t sec;
        int32_t nsec;
        const char* text;
    };
    // Nanoseconds count forward from the second, also before 1970: -1 and 5 give
    // 23:59:59.000000005. The other cases cover a leap day in a century year, a year past the 2107
    // where DOS dates end, and 1900.
    for (const Case& c :
         {Case{0, 0, "1970-01-01T00:00:00.000000000Z"}, Case{-1, 5, "1969-12-31T23:59:59.000000005Z"},
          Case{951782400, 1, "2000-02-29T00:00:00.000000001Z"}, Case{4354819200, 0, "2108-01-01T00:00:00.000000000Z"},
          Case{-2208988800, 0, "1900-01-01T00:00:00.000000000Z"}})
        EXPECT_EQ(iso_utc_ns(c.sec, c.nsec), c.text);
}

// prop_differences returns the check bits in which two entries differ. The number after the checks
// is the time step in nanoseconds, and the last two are the sizes of the two sides.
TEST(EntryProps, DifferencesAtTheTreesTimeStepAndOnlyOfWhatIsChecked) {
    EntryProps m;
    m.known = true;
    m.type = EntryType::File;
    m.perm = 0644;
    m.sec = 1000;
    m.nsec = 0;
    EntryProps a = m;
    a.nsec = 1;
    EXPECT_EQ(prop_differences(m, "", false, a, "", kDefaultChecks, 1, 5, 5), unsigned{CHECK_TIME});
    // A FAT tree keeps two-second steps: within one, no change; across, one.
    EXPECT_EQ(prop_differences(m, "", false, a, "", kDefaultChecks, 2000000000, 5, 5), 0u);
    // With a step of two seconds, 1000 falls in step 500 and 1002 in step 501, so the extra
    // nanosecond no longer matters.
    a.sec = 1002;
    EXPECT_EQ(prop_differences(m, "", false, a, "", kDefaultChecks, 2000000000, 5, 5), unsigned{CHECK_TIME});
    a = m;
    a.perm = 0600;
    a.uid = 7;
    // The owner and the size differ here as well, but only a check that was asked for is reported.
    EXPECT_EQ(prop_differences(m, "", false, a, "", CHECK_MODE, 1, 5, 6), unsigned{CHECK_MODE});
    EXPECT_EQ(prop_differences(m, "", false, a, "", kDefaultChecks, 1, 5, 6),
              unsigned{CHECK_MODE | CHECK_OWNER | CHECK_SIZE});
    // A link against a file: its type and its target.
    a = m;
    a.type = EntryType::Link;
    EXPECT_EQ(prop_differences(m, "", false, a, "x", kDefaultChecks, 1, 5, 5), unsigned{CHECK_TYPE | CHECK_LINK});
    // Content: a digest against one read as the file changed is a change.
    m.digest_kind = a.digest_kind = DigestKind::Sha256;
    m.digest_state = DigestState::Done;
    a = m;
    a.digest_state = DigestState::Changed;
    EXPECT_EQ(prop_differences(m, "", false, a, "", CHECK_CONTENT, 1, 5, 5), unsigned{CHECK_CONTENT});
    a.digest_state = DigestState::Done;
    EXPECT_EQ(prop_differences(m, "", false, a, "", CHECK_CONTENT, 1, 5, 5), 0u);
    // The last of the 32 bytes of a SHA-256 digest, so a comparison that stopped short would miss
    // it.
    a.digest[31] = 1;
    EXPECT_EQ(prop_differences(m, "", false, a, "", CHECK_CONTENT, 1, 5, 5), unsigned{CHECK_CONTENT});
    // The digests still differ, yet nothing is reported: content is not among the default checks
    // and has to be asked for.
    EXPECT_EQ(prop_differences(m, "", false, a, "", kDefaultChecks, 1, 5, 5), 0u);
}

}  // namespace
}  // namespace travo
