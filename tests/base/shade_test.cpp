/*
 * Pins down how a name goes into the master file and comes back. Blanks are recorded as the byte
 * 0xB0, which can be undone only while a lone 0xB0 is told from one inside a UTF-8 character and
 * while names that would break the round trip or the line format are refused. The later tests fix
 * the columns of entry lines, the packed date and time numbers, and the directory read back from
 * an end marker.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/master_format.h"
#include "base/shade.h"
#include "platform/platform.h"
#include "platform/utf8_cells.h"

namespace travo {
namespace {

TEST(Shade, BlanksBecomeShadeFromTheFirstCharacterAndBack) {
    struct Case {
        const char* name;
        const char* shade;
    } cases[] = {
        {"A B C",
         "A\xb0"
         "B\xb0"
         "C"},
        {" LEAD", "\xb0LEAD"},
        {"NOBLANK", "NOBLANK"},
        {"Папка файлов",
         "Папка\xb0"
         "файлов"},
    };
    for (const Case& c : cases) {
        std::string s = c.name;
        blanks_to_shade(s);
        EXPECT_EQ(s, c.shade) << c.name;
        shade_to_blanks(s);
        EXPECT_EQ(s, c.name) << c.name;
    }
}

TEST(Shade, ByteB0InsideUtf8CharactersStays) {
    // Cyrillic а is D0 B0 and ° is C2 B0; a lone B0 is a shaded blank.
    std::string s = "\xd0\xb0\xc2\xb0\xb0x\xe2\x96\xb0";
    // Of the four 0xB0 bytes only the one before x stands alone, so it alone becomes a blank.
    shade_to_blanks(s);
    EXPECT_EQ(s, "\xd0\xb0\xc2\xb0 x\xe2\x96\xb0");
}

// The look at characters may start late, after the last ASCII byte before
// the first 0xB0: the same as looking from the first byte, on hostile bytes
// and on random ones.
TEST(Shade, ShadeBytesBackAsFromTheFirstByte) {
    auto from_the_start = [](std::string s) {
        for (size_t i = 0; i < s.size();) {
            // A nonzero length skips the whole character with any 0xB0 in it; otherwise a single
            // byte is looked at and passed.
            if (size_t len = utf8_sequence_length(s, i)) {
                i += len;
                continue;
            }
            if (s[i] == kShade) s[i] = ' ';
            ++i;
        }
        return s;
    };
    std::vector<std::string> names = {"\xb0",
                                      "a\xb0",
                                      "\xd0\xb0",
                                      "\xe2\x96\xb0",
                                      "\xe2\x96\xb0\xb0",
                                      "\xf0\x9f\x96\xb0",
                                      "\xff\xb0",
                                      "\xc3\xa9\xb0",
                                      "x\xe2\x80\xb0\xb0y",
                                      "\xc2\xb0\xc2\xb0\xb0\xd0",
                                      "\xe2\xb0",
                                      "\x80\x80\xb0",
                                      "ab\xf4\x8f\xbf\xb0",
                                      "\xed\xa0\xb0",
                                      ""};
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    std::mt19937 rng(29);
    // Lead bytes, continuation bytes, plain ASCII and the never valid 0xff, mixed so that whole,
    // cut and stray sequences all arise around 0xB0.
    const char bytes[] = {'a', ' ', '\xb0', '\xc2', '\xd0', '\xe2', '\x96', '\x80', '\xf0', '\x9f', '\xff'};
    for (int n = 0; n < 2000; ++n) {
        std::string s(rng() % 9, 'a');
        for (char& c : s) c = bytes[rng() % sizeof bytes];
        names.push_back(s);
    }
    for (const std::string& name : names) {
        std::string s = name;
        shade_to_blanks(s);
        EXPECT_EQ(s, from_the_start(name)) << testing::PrintToString(name);
    }
}

// The copy the host makes of a name read: the name itself wherever it holds
// no blank, nothing copied.
TEST(Shade, ShadeFormAsACopy) {
    for (const char* name : {"A B C", " LEAD", "NOBLANK", "", "\xb0", "Папка файлов", "  "}) {
        // The marker text in shaded shows whether shade_form wrote to it when it returned false.
        std::string expected = name, shaded = "untouched";
        blanks_to_shade(expected);
        const bool differs = shade_form(name, shaded);
        EXPECT_EQ(differs, expected != name) << name;
        EXPECT_EQ(differs ? shaded : std::string(name), expected) << name;
        if (!differs) {
            EXPECT_EQ(shaded, "untouched") << name;
        }
    }
}

TEST(Shade, NamesTheMasterFileCannotCarry) {
    // "°C" passes because its 0xB0 belongs to the character C2 B0, and "a//b" because its slashes
    // do not begin the name.
    for (const char* ok : {"A.C", ".", "..", "My File", " lead", "Ж", "°C", "a//b"})
        EXPECT_TRUE(name_is_carriable(ok)) << ok;
    // A leading // would read as a comment line and DIRECTORYEND, in either case, as an end
    // marker. A lone 0xB0 would come back as a blank. In "\xd0 x" the shaded blank would join the
    // D0 before it into D0 B0, a Cyrillic letter, and never turn back.
    for (const char* bad :
         {"tab\there", "new\nline", "bell\x07", "del\x7f", "DIRECTORYEND", "directoryend", "//x", "deg\xb0", "\xd0 x"})
        EXPECT_FALSE(name_is_carriable(bad)) << bad;
}

TEST(MasterFormat, EntryAndEndMarkerLines) {
    // The name is padded to 12, then come a blank and the size right-aligned in 8. Longer names
    // and sizes push the rest along rather than being cut. The date is day, month, year: 20190
    // prints as 020190.
    EXPECT_EQ(entry_line("A.C", 812, 20190, 93012, 0x20), "A.C               812 020190 093012 20\n");
    EXPECT_EQ(entry_line("A_LONG_NAME_HERE", 123456789, 10100, 0, 0x10),
              "A_LONG_NAME_HERE 123456789 010100 000000 10\n");
    EXPECT_EQ(entry_line("BIG", 5000000000LL, 311207, 235958, 0x21), "BIG          5000000000 311207 235958 21\n");
    EXPECT_EQ(end_marker_line("C:\\SRC\\"), "DIRECTORYEND        0 000000 000000 00 // End of C:\\SRC\\ Marker\n");
    // Packed years count from 1980, so 20 is 2000, and 1 January gives 010100, as a number 10100.
    // The top year, 127, is 2107 and prints as 07.
    EXPECT_EQ(date_number((20 << 9) | (1 << 5) | 1), 10100);
    EXPECT_EQ(date_number((127 << 9) | (12 << 5) | 31), 311207);
    // Packed seconds count in twos: 29 stands for 58.
    EXPECT_EQ(time_number((23 << 11) | (59 << 5) | 29), 235958);
}

// The compare reads back the directory the writer named, whatever it holds.
TEST(MasterFormat, EndMarkerNamesTheDirectoryItEnds) {
    // The third path holds the marker's own words; stopping at the first " Marker" would return
    // only D:\A.
    for (const char* dir : {"C:\\SRC\\", "C:\\", "D:\\A Marker\\// End of B\\", "x"}) {
        const std::string line = end_marker_line(dir);
        EXPECT_EQ(end_marker_dir(std::string_view(line).substr(std::string_view(kEndMarker).size())), dir) << line;
    }
    struct Case {
        const char* rest;
        const char* dir;
    } cases[] = {
        {"        0 000000 000000 00", ""},
        {"        0 000000 000000 00 // End of  Marker", ""},
        {" // End of C:\\ Marker trailing", "C:\\"},
        {" // end of C:\\ marker", ""},
    };
    // Without a directory between the words the result is empty, text after Marker is ignored, and
    // the words count only in their exact case.
    for (const Case& c : cases) EXPECT_EQ(end_marker_dir(c.rest), c.dir) << c.rest;
}

}  // namespace
}  // namespace travo
