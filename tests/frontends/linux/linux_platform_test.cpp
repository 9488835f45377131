// The core's lines in travo's own words, and its exit statuses.
#include <gtest/gtest.h>

#include "frontends/linux/linux_platform.h"
#include "frontends/linux/linux_words.h"

namespace travo::linux_cli {
namespace {

// The core's paths of the tree as the user named DIR.
TEST(LinuxWords, PathsOfTheTreeBelowDirAsTyped) {
    // The directory as typed, the path as the core spells it, and the path the user should see.
    struct Case {
        const char* dir;
        const char* core;
        const char* user;
    };
    const Case cases[] = {
        {"T", "C:\\logs\\", "T/logs"},
        {"T", "C:\\a b\\c.txt", "T/a b/c.txt"},
        {"T", "C:\\", "T"},
        {"T", "C:\\x%20y", "T/x y"},
        {"T/", "C:\\a", "T/a"},
        {".", "C:\\it's\\", "it's"},
    };
    for (const Case& c : cases) {
        Settings s;
        s.dir = c.dir;
        EXPECT_EQ(user_path(s, c.core), c.user) << c.dir << " " << c.core;
    }
}

TEST(LinuxPlatformTexts, CoreFailuresNameTheUsersPaths) {
    Settings s;
    s.dir = "src";
    s.master = "src.mst";
    s.report = "out.txt";
    // Unlike the other names here, this one is set with its quotes on; the expected text below
    // shows one pair, so it is used as it stands.
    s.json = "'j.json'";
    s.fast_dir = "/w";
    const std::pair<Failure, const char*> cases[] = {
        {Message::UnableToOpenMaster, "master file 'src.mst' cannot be read"},
        {Failure(Message::UnableToReadDir, "C:\\lib\\x\\"), "directory 'src/lib/x' cannot be read"},
        {Message::InvalidSearchPath, "directory 'src' cannot be read"},
        {Message::UnableToOpenTemp, "master file 'src.mst' cannot be copied to '/w'"},
        {Message::OutputIsMaster, "report 'out.txt' is the master file 'src.mst'"},
        {Message::RecordsUnwritable,
         "--json file 'j.json' cannot be written: --remove-extras stopped before the next removal"},
        {Message::Interrupted, "interrupted"},
        {Message::NoMemory, "out of memory"},
    };
    for (const auto& [failure, text] : cases) EXPECT_EQ(failure_words(failure, s), text);
    // The system's reason, when given, follows the message after a colon.
    EXPECT_EQ(failure_words(Message::UnableToWriteOutput, s, "No space left on device"),
              "report 'out.txt' cannot be written: No space left on device");
    // Every message has words of travo's own, none the faithful builds' text.
    for (int m = 0; m <= static_cast<int>(Message::Interrupted); ++m) {
        // The loop counts from 0 up to Interrupted, so that must stay the last value of the enum
        // for a new message to be checked here.
        const Message message = static_cast<Message>(m);
        // No path and no reason are given, so each message must also make sense without them.
        const std::string words = failure_words(message, s);
        EXPECT_FALSE(words.empty()) << m;
        EXPECT_EQ(words.find("ERROR"), std::string::npos) << m << ": " << words;
        EXPECT_NE(std::string_view(words), faithful_text(message)) << m;
    }
    // With true, status 3 becomes 0 while 4 is kept; with false, 2 is kept.
    EXPECT_EQ(LinuxPlatform::linux_status(true, 3), 0);
    EXPECT_EQ(LinuxPlatform::linux_status(true, 4), 4);
    EXPECT_EQ(LinuxPlatform::linux_status(false, 2), 2);
}

}  // namespace
}  // namespace travo::linux_cli
