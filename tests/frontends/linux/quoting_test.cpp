// A name in travo's report and messages: quoted as the shell reads it back,
// one line whatever its bytes, and never a byte a terminal takes for a
// control (C0, DEL, C1 in either encoding) or that is no character at all.
#include <gtest/gtest.h>

#include "frontends/linux/quoting.h"

namespace travo::linux_cli {
namespace {

TEST(Quoted, GivesTheShellsSpellingWithNoControlOrStrayByteLeftAsItIs) {
    const struct {
        const char* label;
        std::string name, want;
    } cases[] = {
        {"plain", "my notes.txt", "'my notes.txt'"},
        {"utf8_kept", "caf\xc3\xa9 \xe6\x97\xa5", "'caf\xc3\xa9 \xe6\x97\xa5'"},
        {"newline", "new\nline", "$'new\\nline'"},
        {"quote_and_backslash", "it's\\", "$'it\\'s\\\\'"},
        {"escape", "\x1b[2J", "$'\\x1b[2J'"},
        {"del", "del\x7f", "$'del\\x7f'"},
        {"lone_csi_byte",
         "\x9b"
         "2J",
         "$'\\x9b2J'"},
        {"c1_csi_in_utf8",
         "\xc2\x9b"
         "2J",
         "$'\\xc2\\x9b2J'"},
        {"c1_nel_in_utf8",
         "a\xc2\x85"
         "b",
         "$'a\\xc2\\x85b'"},
        {"latin1_kept", "\xc2\xa0\xc2\xb0", "'\xc2\xa0\xc2\xb0'"},
        {"shade_byte", "\xb0", "$'\\xb0'"},
        {"invalid", "bad\xff\xfe", "$'bad\\xff\\xfe'"},
        {"overlong", "\xc0\xaf", "$'\\xc0\\xaf'"},
        {"cut_short", "caf\xc3", "$'caf\\xc3'"},
        {"surrogate", "\xed\xa0\x80", "$'\\xed\\xa0\\x80'"},
    };
    for (const auto& c : cases) EXPECT_EQ(linux_cli::quoted(c.name), c.want) << c.label;
}

}  // namespace
}  // namespace travo::linux_cli
