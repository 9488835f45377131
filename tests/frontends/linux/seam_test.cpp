// travo's front end fills the core's request itself: options as bits,
// paths and patterns as the Linux form spells them, never an argument
// vector; and what the core records reaches JSON as values.
#include <gtest/gtest.h>

#include "base/options.h"
#include "frontends/linux/command_line.h"
#include "frontends/linux/json_lines.h"
#include "frontends/linux/run_plan.h"
#include "support/temp_dir.h"

namespace travo::linux_cli {
namespace {

// The strings are the function's own copy, and the program name goes in before any pointer is
// taken, since inserting moves the strings and would leave argv pointing at stale text. The
// closing null is not counted in argc. A command line that does not parse is reported as a failure
// and gives a default Command.
Command parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "travo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Parsed p = parse_command_line(static_cast<int>(args.size()), argv.data());
    EXPECT_TRUE(p.command) << p.error;
    return p.command.value_or(Command{});
}

// What a compare asks for when no --check narrows it; the plain "compare" case adds two bits to
// these, one dropped by --dots and one by --screen.
constexpr OptionFlags kAll = OPT_SIZE | OPT_DATE | OPT_TIME | OPT_MODE;

TEST(TravoRequest, EachOptionIsItsBitAndEachPathItsDrive) {
    test::TempDir w;
    w.mkdir("T");
    w.write("m.mst", "!SUBTREE!\n//travo-form linux\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        OptionFlags options;
        bool no_output;
        // Empty where the option is absent, which differs from a stated 0 as in --threads=0.
        std::optional<int> threads;
    } cases[] = {
        {"compare", {"compare", "T", "-m", "m.mst"}, kAll | OPT_NO_DOTS | OPT_BATCH, false, {}},
        {"checks",
         {"compare", "T", "-m", "m.mst", "--check=size", "--no-dir-dates"},
         OPT_SIZE | OPT_NO_DOTS | OPT_BATCH,
         false,
         {}},
        {"dir dates",
         {"compare", "T", "-m", "m.mst", "--check=time,mode", "--no-dir-dates", "--dots"},
         OPT_DATE | OPT_TIME | OPT_MODE | OPT_EXCLUDE_DS | OPT_BATCH,
         false,
         {}},
        {"removal",
         {"compare", "T", "-m", "m.mst", "--remove-extras", "-q", "--threads", "3"},
         kAll | OPT_NO_DOTS | OPT_BATCH | OPT_REMOVE,
         true,
         3},
        {"screen", {"compare", "T", "-m", "m.mst", "--screen", "--threads=0"}, kAll | OPT_NO_DOTS, true, 0},
        {"create", {"create", "T", "-o", "new.mst"}, OPT_CREATE | OPT_SUBTREE, false, {}},
        {"create top", {"create", "T", "-o", "new.mst", "--top-only", "--keep"}, OPT_CREATE | OPT_NO_UPDATE, false, {}},
    };
    for (const Case& c : cases) {
        Command cmd = parsed(c.args);
        // Moved below the temporary directory after parsing, so the command lines can stay
        // relative. Each case gives -m or -o, so master holds a value here.
        cmd.dir = w / cmd.dir;
        cmd.master = w / *cmd.master;
        Planned planned = plan_run(cmd, false);
        // An ASSERT because the next line reads the plan; without one the whole test stops at this
        // case.
        ASSERT_TRUE(planned.plan) << c.name << ": " << planned.error;
        const RunRequest& r = planned.plan->request;
        EXPECT_EQ(r.options, c.options) << c.name;
        EXPECT_TRUE(r.options_stated) << c.name;
        EXPECT_EQ(r.search_path, "C:\\") << c.name;
        // The master file's own directory becomes drive M, so just the file's name is left of its
        // path.
        EXPECT_EQ(r.master_path, std::string("M:\\") + (cmd.verb == Verb::Create ? "new.mst" : "m.mst")) << c.name;
        EXPECT_EQ(r.no_output, c.no_output) << c.name;
        EXPECT_EQ(r.threads, c.threads) << c.name;
        // With -q or --screen no report is written, so the output path is not checked for them.
        if (cmd.verb == Verb::Compare && !c.no_output) {
            EXPECT_EQ(r.output_path, kStdoutReport) << c.name;
        }
        if (cmd.verb == Verb::Compare) {
            EXPECT_EQ(r.fast_drive, kFastDrive) << c.name;
        }
    }
}

// Patterns and names reach the core escaped, each pattern one item, its
// blanks and its look of an option ("-i", "-x") nothing but its bytes.
TEST(TravoRequest, PatternsAreItemsOfTheirListsAsTheFormSpellsThem) {
    test::TempDir w;
    w.mkdir("T");
    w.write("pats", "# comment\n\nfrom file\n");
    Command cmd = parsed(
        {"create", "T", "-o", "a b.mst", "-i", "*.c", "-i", "-i", "-e", "a b", "-x", "-x", "--exclude-from", "pats"});
    cmd.dir = w / cmd.dir;
    cmd.master = w / *cmd.master;
    // The parsed name is relative to the current directory, so it is replaced before plan_run
    // reads the file.
    cmd.exclude_from = {w / "pats"};
    Planned planned = plan_run(cmd, false);
    ASSERT_TRUE(planned.plan) << planned.error;
    const RunRequest& r = planned.plan->request;
    EXPECT_EQ(r.options, OPT_CREATE | OPT_SUBTREE | OPT_INCLUDE | OPT_EXCLUDE | OPT_EXCLUDE_DIRS);
    EXPECT_EQ(r.master_path, "M:\\a%20b.mst");
    EXPECT_EQ(r.lists[0], (std::vector<std::string>{"*.c", "-i"}));
    // A pattern from the --exclude-from file lands in both this list and the next, while -e fills
    // just this one and -x the next. The file's comment and empty line give no item.
    EXPECT_EQ(r.lists[1], (std::vector<std::string>{"a%20b", "from%20file"}));
    EXPECT_EQ(r.lists[2], (std::vector<std::string>{"-x", "from%20file"}));
}

// The four mode letters, each from its own attribute.
TEST(TravoRequest, EachModeLetterInJsonIsItsOwnAttribute) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0x00, "----"}, {0x20, "A---"}, {0x04, "-S--"}, {0x02, "--H-"}, {0x01, "---R"}, {0x27, "ASHR"},
    };
    for (const auto& [mode, letters] : cases) {
        // The date is day, month and year in decimal digits: 10180 is 010180, 1 January 1980. The
        // mode 0x27 is 0x20 + 0x04 + 0x02 + 0x01, hence all four letters.
        const EntryFacts f{1, 10180, 0, mode};
        EXPECT_EQ(json_record(Record{RecordKind::Extra, false, "C:\\f", nullptr, &f, {}}, "C:\\"),
                  std::string("{\"kind\":\"extra\",\"type\":\"file\",\"path\":\"f\",\"actual\":{\"size\":1,\"date\":"
                              "\"1980-01-01T00:00:00\",\"mode\":\"") +
                      letters + "\"}}")
            << mode;
    }
}

}  // namespace
}  // namespace travo::linux_cli
