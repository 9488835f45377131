// travo's command line read into its record, and the plain texts of its
// front end: JSON strings of any bytes, dates, paths, the master file's name.
#include <gtest/gtest.h>

#include "platform/linux/command_line.h"
#include "platform/linux/json_lines.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/run_plan.h"

namespace travo::linux_cli {
namespace {

// Builds argv as main would get it: the program name first and a null pointer after the last
// argument, which the count leaves out. The strings end with this call, so the record returned has
// to hold copies.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "travo");
    std::vector<char*> argv;
    // The pointers go into args itself, so nothing may be added to args from here on.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(args.size()), argv.data());
}

TEST(LinuxCommandLine, OptionsBeforeAndAfterTheDirectoryAndDashDashEndsThem) {
    Parsed p = parse({"compare", "-q", "src", "--check=time,size", "-m", "m.mst", "--remove-extras", "--max-remove",
                      "7", "--json", "-", "--threads=2", "--no-progress"});
    ASSERT_TRUE(p.command) << p.error;
    const Command& c = *p.command;
    EXPECT_EQ(c.verb, Verb::Compare);
    EXPECT_EQ(c.dir, "src");
    EXPECT_EQ(c.master, "m.mst");
    // Asking for time turns on the date as well; mode stays off because it is not in the list.
    EXPECT_TRUE(c.quiet && c.size && c.time && c.date && !c.mode && c.remove_extras);
    EXPECT_EQ(c.checks, unsigned{CHECK_TIME | CHECK_SIZE});
    EXPECT_EQ(c.max_remove, 7);
    EXPECT_EQ(c.json, "-");
    EXPECT_EQ(c.threads, 2);
    EXPECT_EQ(c.progress, false);
    p = parse({"create", "--", "-q"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->dir, "-q");
    EXPECT_FALSE(p.command->quiet);
    p = parse({"create", "-i", "*.c", "--include=*.h", "-x", "tmp", "-e", "*.o", "--top-only", "--keep", "--force"});
    ASSERT_TRUE(p.command) << p.error;
    // Repeated patterns add up in the order given, the short and the long spelling into one list.
    EXPECT_EQ(p.command->include, (std::vector<std::string>{"*.c", "*.h"}));
    EXPECT_EQ(p.command->exclude_dir, std::vector<std::string>{"tmp"});
    EXPECT_TRUE(p.command->top_only && p.command->keep && p.command->force);
    EXPECT_EQ(p.command->dir, ".");
    // A second parse starts afresh: getopt keeps its place between calls.
    p = parse({"compare", "a"});
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->dir, "a");
}

TEST(LinuxCommandLine, UsageErrorsSayWhatWasWrong) {
    // Each text need only occur somewhere in the message. The bad count 1x comes together with
    // --remove-extras, so that the count is the one thing wrong and not the missing option that a
    // later case looks for.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"compare", "-o", "x"}, "compare has no option -o"},
        {{"create", "--remove-extras"}, "create has no option --remove-extras"},
        {{"compare", "--check="}, "--check takes"},
        {{"compare", "--check=size,size"}, "--check takes"},
        {{"compare", "--max-remove", "1x", "--remove-extras"}, "--max-remove takes a count"},
        {{"compare", "--remove-extras", "--max-remove=3", "-m"}, "needs an argument"},
        {{"compare", "--max-remove=3"}, "--max-remove needs --remove-extras"},
        {{"compare", "--force"}, "--force needs --remove-extras"},
        {{"create", "-i", "a/b"}, "pattern 'a/b'"},
        {{"create", "a", "-o", "x", "-o", "y"}, "given twice"},
        {{"help", "me"}, "help takes no arguments"},
        // What removes or writes over is written in full, never as getopt's abbreviation.
        {{"compare", "T", "--rem"}, "--rem stands for --remove-extras, which removes or writes over: write it in full"},
        {{"compare", "--remove-extras", "--forc", "T"}, "--forc stands for --force"},
        {{"create", "--fo"}, "--fo stands for --force"},
        {{"compare", "--remove-extras=yes"}, "compare has no option --remove-extras=yes"},
    };
    for (const auto& [args, says] : cases) {
        Parsed p = parse(args);
        EXPECT_FALSE(p.command) << args[0];
        EXPECT_NE(p.error.find(says), std::string::npos) << p.error;
    }
}

TEST(LinuxCommandLine, HelpAndVersionInAnyPlace) {
    // Help and version win wherever they stand here, with or without a verb, and what else is on
    // the line, such as the x after --version, raises no error.
    const std::pair<std::vector<std::string>, Verb> cases[] = {
        {{"-V"}, Verb::Version},          {{"--version", "x"}, Verb::Version}, {{"compare", "T", "-V"}, Verb::Version},
        {{"create", "--version"}, Verb::Version}, {{"-h", "compare"}, Verb::Help}, {{"compare", "-h"}, Verb::Help},
        {{"create", "T", "--help"}, Verb::Help},
    };
    for (const auto& [args, verb] : cases) {
        Parsed p = parse(args);
        ASSERT_TRUE(p.command) << args[0] << ": " << p.error;
        EXPECT_EQ(p.command->verb, verb) << args[0];
    }
    // The long options in full still work.
    Parsed p = parse({"compare", "--remove-extras", "--force"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_TRUE(p.command->remove_extras && p.command->force);
}

// The core's lines for standard error in travo's own words: its options,
// and paths as the user named DIR, quoted.
TEST(LinuxWords, OptionsAndPathsAsTravoNamesThem) {
    Settings s;
    s.dir = "T";
    const std::pair<const char*, const char*> cases[] = {
        {"option R removed nothing: 3 extras would go, more than --max-remove 1",
         "--remove-extras removed nothing: 3 extras would go, more than --max-remove 1"},
        {"C:\\logs\\ not removed: it holds entries that stay", "'T/logs' not removed: it holds entries that stay"},
        {"C:\\a b\\c.txt: reported missing, hidden by a name equal but for case",
         "'T/a b/c.txt': reported missing, hidden by a name equal but for case"},
        {"C:\\sub\\ cannot be read: recorded, what it holds left out",
         "directory 'T/sub' cannot be read: recorded, what it holds left out"},
        {"--dry-run: nothing removed; the report lists what would go",
         "--dry-run: nothing removed; the report lists what would go"},
    };
    for (const auto& [core, linux] : cases) EXPECT_EQ(travo_words(core, s), linux);
    s.dir = ".";
    // With DIR as "." no "./" is put in front, and the apostrophe switches the quoting to the
    // $'...' form, where it can be escaped.
    EXPECT_EQ(travo_words("C:\\it's\\ not removed: it is read-only", s), "$'it\\'s' not removed: it is read-only");
}

TEST(LinuxJson, AnyBytesBecomeAJsonStringThatGivesThemBack) {
    EXPECT_EQ(json_text("caf\xc3\xa9 \xe6\x97\xa5"), "caf\xc3\xa9 \xe6\x97\xa5");
    EXPECT_EQ(json_text("\xff" "a\xc3"), "\\udcffa\\udcc3");
    // A surrogate encoded in UTF-8 is not valid UTF-8: byte by byte.
    EXPECT_EQ(json_text("\xed\xb0\x80"), "\\udced\\udcb0\\udc80");
    EXPECT_EQ(json_text("q\"b\\\x01"), "q\\\"b\\\\\\u0001");
    // Dates are day, month and year in two digits each: 221226 is 22 December 2026. A number drops
    // its leading zero, so 10180 is 01 01 80, and year 80 means 1980.
    EXPECT_EQ(iso_date(221226, 102030), "2026-12-22T10:20:30");
    EXPECT_EQ(iso_date(10180, 0), "1980-01-01T00:00:00");
    // The root is cut off the front; the root itself has nothing left and is shown as a dot.
    EXPECT_EQ(relative_path("C:\\SRC\\LIB\\", "C:\\"), "SRC/LIB");
    EXPECT_EQ(relative_path("C:\\", "C:\\"), ".");
    // 0x21 is archive (0x20) and read-only (0x01), shown as A--R; the directory bit 0x10 has no
    // letter, so the second entry shows four dashes.
    const EntryFacts m{12, 221226, 102030, 0x21}, a{0, 10180, 0, 0x10};
    EXPECT_EQ(json_record(Record{RecordKind::Mismatched, false, "C:\\a b", &m, &m, {}}, "C:\\"),
              "{\"kind\":\"mismatched\",\"type\":\"file\",\"path\":\"a b\",\"master\":{\"size\":12,\"date\":"
              "\"2026-12-22T10:20:30\",\"mode\":\"A--R\"},\"actual\":{\"size\":12,\"date\":\"2026-12-22T10:20:30\","
              "\"mode\":\"A--R\"}}");
    // A null side is left out of the object, and a directory carries no size.
    EXPECT_EQ(json_record(Record{RecordKind::Extra, true, "C:\\d", nullptr, &a, {}}, "C:\\"),
              "{\"kind\":\"extra\",\"type\":\"dir\",\"path\":\"d\",\"actual\":{\"date\":\"1980-01-01T00:00:00\","
              "\"mode\":\"----\"}}");
    // The reason loses its leading space and its brackets.
    EXPECT_EQ(json_record(Record{RecordKind::Kept, false, "C:\\m", nullptr, nullptr, " (the master file)"}, "C:\\"),
              "{\"kind\":\"kept\",\"type\":\"file\",\"path\":\"m\",\"reason\":\"the master file\"}");
}

// Digits a master file holds that name no moment are given as read, never
// as a date that cannot be.
TEST(LinuxJson, ADateThatNamesNoMomentIsGivenAsRead) {
    struct Case {
        int32_t date, time;
        bool calendar;
    } cases[] = {
        {221226, 102030, true},  {290200, 0, true},       {290201, 0, false},  {291699, 0, false},
        {321299, 0, false},      {1299, 0, false},         {311299, 235959, true}, {311299, 240000, false},
        {311299, 236000, false}, {311299, 235960, false},  {310499, 0, false},  {1000000, 0, false},
    };
    // 290200 is 29 February of the leap year 2000 and passes, 290201 does not. 1299 reads as day
    // 00, and 1000000 has more than six digits.
    for (const Case& c : cases) EXPECT_EQ(is_calendar_time(c.date, c.time), c.calendar) << c.date << " " << c.time;
    // Day 32, month 16, hour 32 and minute and second 63 are all out of range; date_as_read then
    // takes the place of date and holds both numbers.
    const EntryFacts bad{3, 321699, 326363, 0x20};
    EXPECT_EQ(json_record(Record{RecordKind::Missing, false, "C:\\x", &bad, nullptr, {}}, "C:\\"),
              "{\"kind\":\"missing\",\"type\":\"file\",\"path\":\"x\",\"master\":{\"size\":3,"
              "\"date_as_read\":\"321699 326363\",\"mode\":\"A---\"}}");
}

TEST(LinuxPlan, TheMasterFileIsNamedAfterTheDirectory) {
    // The name comes from the path as typed, so a link keeps its own name; where that path ends in
    // one dot or two, the resolved path gives it instead. The root yields an empty name.
    EXPECT_EQ(tree_name("src", "/home/me/src"), "src");
    EXPECT_EQ(tree_name("a/src/", "/home/me/a/src"), "src");
    EXPECT_EQ(tree_name(".", "/home/me"), "me");
    EXPECT_EQ(tree_name("src/..", "/home/me"), "me");
    EXPECT_EQ(tree_name("link", "/elsewhere/target"), "link");
    EXPECT_EQ(tree_name("/", "/"), "");
}

TEST(LinuxPlatformTexts, CoreFailuresNameTheUsersPaths) {
    Settings s;
    s.dir = "src";
    s.master = "src.mst";
    s.report = "out.txt";
    EXPECT_EQ(error_text("ERROR - Unable to open master file.", s, ""), "master file 'src.mst' cannot be read");
    EXPECT_EQ(error_text("ERROR - Unable to read directory.", s, "C:\\lib\\x\\"), "directory 'src/lib/x' cannot be read");
    // A message with no special wording still reads as travo's: the ERROR prefix, the full stop
    // and the padding go, and the first letter becomes small.
    EXPECT_EQ(error_text("ERROR - Something new.                 ", s, ""), "something new");
    EXPECT_EQ(LinuxPlatform::linux_status(true, 3), 0);
    EXPECT_EQ(LinuxPlatform::linux_status(true, 4), 4);
    EXPECT_EQ(LinuxPlatform::linux_status(false, 2), 2);
}

}  // namespace
}  // namespace travo::linux_cli
