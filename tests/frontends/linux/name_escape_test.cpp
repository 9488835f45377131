// The Linux form's plain pieces: the name escape both ways, on a table and
// on random names; its glob matcher; the form line of a master file; the
// Linux name rule as the host applies it.
#include <gtest/gtest.h>

#include <random>

#include "base/form_line.h"
#include "base/master_format.h"
#include "base/shade.h"
#include "frontends/linux/linux_traits.h"
#include "frontends/linux/name_escape.h"
#include "platform/host/dos_names.h"

namespace travo::linux_cli {
namespace {

// Checks the escape that turns a host file name into one token for the core and the master file,
// and the code that relies on it. Fixed tables pin the spelling, and random names then test that
// unescape_name undoes escape_name. The later tests cover whole paths, glob patterns matched
// against escaped names, the form line that follows a master file's header, and the name rule that
// applies the escape for the host.
TEST(NameEscape, EscapesExactlyWhatAMasterTokenOrACorePathCannotCarry) {
    const struct {
        std::string host, core;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"evil:payload", "evil:payload"},
        {"what?*\"<>|.txt", "what?*\"<>|.txt"},
        {"a b", "a%20b"},
        {"tab\tnew\nline\r", "tab%09new%0Aline%0D"},
        {"del\x7f", "del%7F"},
        {"\x01", "%01"},
        {"back\\slash", "back%5Cslash"},
        {"100%", "100%25"},
        {"a%20b", "a%2520b"},
        {"\xb0", "%B0"},
        {"caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9%20\xe6\x97\xa5"},
        {"\xc2\xb0", "\xc2\xb0"},  // a degree sign: valid UTF-8 holding 0xB0
        {"bad\xff\xfe", "bad%FF%FE"},
        {"\xc0\xaf", "%C0%AF"},         // overlong
        {"\xed\xa0\x80", "%ED%A0%80"},  // a surrogate
        {"\xe6\x97", "%E6%97"},         // cut short
        {"DIRECTORYEND", "%44IRECTORYEND"},
        {"directoryEnd", "%64irectoryEnd"},
        {"DIRECTORYEND.txt", "DIRECTORYEND.txt"},
        {"<==", "%3C=="},
        {"<==x", "<==x"},
        {"//x", "%2F%2Fx"},
        {".", "."},
        {"..", ".."},
    };
    // Both directions are checked on each row. The percent sign must itself be escaped: a file
    // really called "a%20b" becomes "a%2520b", or it would come back as "a b".
    for (const auto& c : cases) {
        EXPECT_EQ(escape_name(c.host), c.core) << c.host;
        std::string back;
        EXPECT_TRUE(unescape_name(c.core, back)) << c.core;
        EXPECT_EQ(back, c.host);
    }
}

TEST(NameEscape, TakesBackOnlyWhatItGives) {
    std::string host;
    // Each name has one spelling, so the reverse is strict. "%2f" has a lower-case digit, "%41"
    // escapes a letter that needs none, and "%44IRECTORYEND.txt" escapes a name that is reserved
    // only without its suffix.
    for (const char* core : {"%", "%2", "%zz", "%2f", "%00", "%41", "a b", "tab\t", "\xff", "DIRECTORYEND",
                             "<==", "back\\slash", "a/b", "%44IRECTORYEND.txt"})
        EXPECT_FALSE(unescape_name(core, host)) << core;
}

// Any bytes but NUL and '/': the escape stays one token the master file and
// the core carry as it is, and gives the name back.
TEST(NameEscape, RoundTripsRandomNamesAsOneToken) {
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 rng(20270103);
    const std::string some = "aZ. %\\\t\n\r\x7f\xb0\xc3\xa9\xe6\x97\xa5\xff\x80:*?\"<>|#!=";
    for (int i = 0; i < 20000; ++i) {
        std::string host;
        const size_t length = 1 + rng() % 24;
        while (host.size() < length) {
            // About two draws in three come from the bytes that matter to the escape, so that
            // whole and broken UTF-8 sequences both turn up often; the rest are any byte.
            unsigned char c = rng() % 3 ? static_cast<unsigned char>(some[rng() % some.size()])
                                        : static_cast<unsigned char>(rng() % 256);
            // A rejected byte is drawn again, so the name still reaches its length of 1 to 24.
            if (c != 0 && c != '/') host += static_cast<char>(c);
        }
        // Random bytes would hardly ever spell the reserved word, so about one name in fifty is
        // replaced by it.
        if (rng() % 50 == 0) host = "DirectoryEnd";
        const std::string core = escape_name(host);
        std::string back;
        ASSERT_TRUE(unescape_name(core, back)) << core;
        ASSERT_EQ(back, host);
        // The length is passed because the set contains a NUL, where a plain C string would end.
        ASSERT_EQ(core.find_first_of(std::string(" \t\n\v\f\r\\/\0", 10)), std::string::npos) << core;
        ASSERT_TRUE(name_is_carriable(core)) << core;
        // The escape leaves 0xB0 alone inside a valid character, and such a name too must survive
        // the change of blanks to shade and back.
        std::string shaded = core;
        blanks_to_shade(shaded);
        shade_to_blanks(shaded);
        ASSERT_EQ(shaded, core);
    }
}

TEST(NameEscape, GivesAPathOfEscapedNamesBackInTheHostsBytes) {
    EXPECT_EQ(host_relative_path("a%20b/c%0Ad"), "a b/c\nd");
    EXPECT_EQ(host_relative_path("."), ".");
    // Each component is decoded on its own: "odd%zz" is no valid escape and stays as it is, while
    // "x%25" beside it still becomes "x%".
    EXPECT_EQ(host_relative_path("odd%zz/x%25"), "odd%zz/x%");
}

TEST(GlobMatch, MatchesAsFindNameDoes) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"pkg-1.2.tar.gz", "*.tar.gz", true},
        {"pkg-1.2.tar.gz", "*.gz", true},
        {"A.GZ", "*.gz", false},
        {".hidden", "*", true},
        {"Build", "build", false},
        {"a.c", "[ab].c", true},
        {"[ab].c", "\\[ab\\].c", true},
        {"a.c", "\\[ab\\].c", false},
        {"q", "?", true},
        {"qq", "?", false},
        {"x.h", "*[!c]", true},
        {"star*", "star\\*", true},
        {"stars", "star\\*", false},
        {"a b", "a%20b", true},
        {"back\\slash", "*%5C%5C*", true},
        {"tab\tx", "*%09*", true},
        {"caf\xc3\xa9", "caf*", true},
        {"100%", "100%25", true},
    };
    // The name is escaped first, as the core holds it, but the pattern is passed as written. Its
    // escapes are decoded before the glob rules apply: "%5C%5C" becomes two backslashes, which as
    // a glob mean one literal backslash.
    for (const auto& c : cases) {
        const std::string name = escape_name(c.name);
        EXPECT_EQ(glob_match(name.c_str(), c.pattern), c.match) << c.name << " " << c.pattern;
    }
}

TEST(FormLine, NamesTheFormRightAfterTheHeader) {
    EXPECT_EQ(form_line("linux"), "//travo-form linux\n");
    // A carriage return or blanks around the line do not count, but exactly one word must follow
    // the marker.
    EXPECT_EQ(parse_form_line("//travo-form linux\r"), "linux");
    EXPECT_EQ(parse_form_line("  //travo-form   linux  "), "linux");
    for (const char* bad : {"//travo-form", "//travo-form ", "//travo-formlinux", "//travo-form a b", "// x"})
        EXPECT_FALSE(parse_form_line(bad)) << bad;
    EXPECT_EQ(master_form_of("!SUBTREE!\r\n//travo-form linux\r\nx"), "linux");
    // An empty form is not the same as none: here the form line is present but names nothing,
    // while the cases below have no form line directly after the header.
    EXPECT_EQ(master_form_of("!SUBTREE!\r\n//travo-form\r\n"), "");
    EXPECT_FALSE(master_form_of("!SUBTREE!\r\nE==> *.TMP <==\r\n//travo-form linux\r\n"));
    EXPECT_FALSE(master_form_of("!SUBTREE!\r\n//travo-origin /x 1:2 3.4\r\n"));
    EXPECT_FALSE(master_form_of("!SUBTREE!"));
}

TEST(LinuxNameRule, HoldsEveryNameTheHostHoldsInTheCoresSpelling) {
    const host::NameRule rule = linux_name_rule();
    std::string host;
    for (const char* name : {"a b", "back\\slash", "evil:payload", "new\nline", "\xb0", "DIRECTORYEND"}) {
        std::string core;
        // core_spelling and host_component must be inverses under this rule, or a file found on
        // the host could not be opened again by its core name.
        host::core_spelling(rule, name, core);
        EXPECT_TRUE(host::host_component(rule, core, host)) << name;
        EXPECT_EQ(host, name);
    }
    // 255 bytes is the longest name Linux file systems commonly take; 256 is refused below.
    EXPECT_TRUE(host::holds_component(rule, std::string(255, 'n')));
    for (const std::string& name :
         {std::string(256, 'n'), std::string("."), std::string(".."), std::string(""), std::string("a\0b", 3)})
        EXPECT_FALSE(host::holds_component(rule, name)) << name.size();
    // A spelling the escape never gives names no host file.
    EXPECT_FALSE(host::host_component(rule, "%41", host));
    // A raw blank is refused because the escape would have written %20.
    EXPECT_FALSE(host::host_component(rule, "a b", host));
    EXPECT_FALSE(host::host_component(rule, "%2F", host));
    // The faithful rules still refuse the core's separator.
    EXPECT_FALSE(host::holds_component(host::os2_name_rule(), "back\\slash"));
    EXPECT_FALSE(host::holds_component(host::dos_name_rule(), "A\\B"));
}

}  // namespace
}  // namespace travo::linux_cli
