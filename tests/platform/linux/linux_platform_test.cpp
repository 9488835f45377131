// The core's lines in travo's own words, and its exit statuses.
#include <gtest/gtest.h>

#include "platform/linux/linux_platform.h"

namespace travo::linux_cli {
namespace {

// The core's lines for standard error in travo's own words: its options,
// and paths as the user named DIR, quoted.
TEST(LinuxWords, OptionsAndPathsAsTravoNamesThem) {
    struct Case {
        const char* dir;  // as the user named it
        const char* core;
        const char* travo;
    } cases[] = {
        {"T", "option R removed nothing: 3 extras would go, more than --max-remove 1",
         "--remove-extras removed nothing: 3 extras would go, more than --max-remove 1"},
        {"T", "C:\\logs\\ not removed: it holds entries that stay", "'T/logs' not removed: it holds entries that stay"},
        {"T", "C:\\a b\\c.txt: reported missing, hidden by a name equal but for case",
         "'T/a b/c.txt': reported missing, hidden by a name equal but for case"},
        {"T", "C:\\sub\\ cannot be read: recorded, what it holds left out",
         "directory 'T/sub' cannot be read: recorded, what it holds left out"},
        {"T", "--dry-run: nothing removed; the report lists what would go",
         "--dry-run: nothing removed; the report lists what would go"},
        {".", "C:\\it's\\ not removed: it is read-only", "$'it\\'s' not removed: it is read-only"},
    };
    for (const Case& c : cases) {
        Settings s;
        s.dir = c.dir;
        EXPECT_EQ(travo_words(c.core, s), c.travo) << c.core;
    }
}

TEST(LinuxPlatformTexts, CoreFailuresNameTheUsersPaths) {
    Settings s;
    s.dir = "src";
    s.master = "src.mst";
    s.report = "out.txt";
    EXPECT_EQ(error_text("ERROR - Unable to open master file.", s, ""), "master file 'src.mst' cannot be read");
    EXPECT_EQ(error_text("ERROR - Unable to read directory.", s, "C:\\lib\\x\\"), "directory 'src/lib/x' cannot be read");
    EXPECT_EQ(error_text("ERROR - Something new.                 ", s, ""), "something new");
    EXPECT_EQ(LinuxPlatform::linux_status(true, 3), 0);
    EXPECT_EQ(LinuxPlatform::linux_status(true, 4), 4);
    EXPECT_EQ(LinuxPlatform::linux_status(false, 2), 2);
}

}  // namespace
}  // namespace travo::linux_cli
