// travo's command line read into its record.
#include <gtest/gtest.h>

#include "frontends/linux/command_line.h"

namespace travo::linux_cli {
namespace {

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "travo");
    std::vector<char*> argv;
    // Take the pointers after the insert above, which moves the strings; args must not change size
    // from here until the parse is done.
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
    // date is on although --check names just time and size; the diff below, with --check=size
    // alone, has it off.
    EXPECT_TRUE(c.quiet && c.size && c.time && c.date && !c.mode && c.remove_extras);
    EXPECT_EQ(c.checks, unsigned{CHECK_TIME | CHECK_SIZE});
    EXPECT_EQ(c.max_remove, 7);
    // A lone dash after --json is that option's value, not an option or a directory.
    EXPECT_EQ(c.json, "-");
    EXPECT_EQ(c.threads, 2);
    EXPECT_EQ(c.progress, false);
    // After -- the word -q is an operand, so it becomes the directory; without the -- it would set
    // quiet.
    p = parse({"create", "--", "-q"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->dir, "-q");
    EXPECT_FALSE(p.command->quiet);
    p = parse({"create", "-i", "*.c", "--include=*.h", "-x", "tmp", "-e", "*.o", "--top-only", "--keep", "--force"});
    ASSERT_TRUE(p.command) << p.error;
    // The short and the long form add to one list, in the order given.
    EXPECT_EQ(p.command->include, (std::vector<std::string>{"*.c", "*.h"}));
    EXPECT_EQ(p.command->exclude_dir, std::vector<std::string>{"tmp"});
    EXPECT_TRUE(p.command->top_only && p.command->keep && p.command->force);
    // No directory was given, so dir is the current one.
    EXPECT_EQ(p.command->dir, ".");
    // A second parse starts afresh: getopt keeps its place between calls.
    p = parse({"compare", "a"});
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->dir, "a");
    // A diff's two files, options anywhere among them.
    p = parse({"diff", "--check=size", "mon.mst", "-q", "fri.mst", "--json", "-", "--no-dir-dates", "--dots"});
    ASSERT_TRUE(p.command) << p.error;
    // The first operand goes to master and the second to new_master, though options stand before
    // and between them.
    EXPECT_EQ(p.command->verb, Verb::Diff);
    EXPECT_EQ(p.command->master, "mon.mst");
    EXPECT_EQ(p.command->new_master, "fri.mst");
    EXPECT_TRUE(p.command->size && !p.command->date && p.command->quiet && p.command->no_dir_dates && p.command->dots);
    EXPECT_EQ(p.command->json, "-");
}

TEST(LinuxCommandLine, UsageErrorsSayWhatWasWrong) {
    // Each row pairs the arguments with a piece the error must hold. In the row ending in -m, the
    // option is last and has no word left to take as its value.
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
        // A diff reads two files and touches no tree.
        {{"diff", "a.mst"}, "diff compares two master files, OLD and NEW, not 1"},
        {{"diff", "a.mst", "b.mst", "--remove-extras"}, "diff has no option --remove-extras"},
        {{"diff", "a.mst", "b.mst", "--dry-run"}, "diff has no option --dry-run"},
        {{"diff", "a.mst", "b.mst", "--screen"}, "diff has no option --screen"},
        {{"diff", "-m", "a.mst", "b.mst"}, "diff has no option -m"},
        {{"diff", "a.mst", ""}, "an empty name is not allowed"},
    };
    for (const auto& [args, says] : cases) {
        Parsed p = parse(args);
        EXPECT_FALSE(p.command) << args[0];
        // A search, not an equality: the text around the fragment can change without breaking the
        // row.
        EXPECT_NE(p.error.find(says), std::string::npos) << p.error;
    }
}

TEST(LinuxCommandLine, HelpAndVersionInAnyPlace) {
    // Asking for help or the version wins wherever it stands: "--version x" does not complain of
    // x, and "compare T -V" gives Verb::Version, not Verb::Compare.
    const std::pair<std::vector<std::string>, Verb> cases[] = {
        {{"-V"}, Verb::Version},
        {{"--version", "x"}, Verb::Version},
        {{"compare", "T", "-V"}, Verb::Version},
        {{"create", "--version"}, Verb::Version},
        {{"-h", "compare"}, Verb::Help},
        {{"compare", "-h"}, Verb::Help},
        {{"create", "T", "--help"}, Verb::Help},
    };
    for (const auto& [args, verb] : cases) {
        Parsed p = parse(args);
        // ASSERT, not EXPECT: the next line reads through p.command, which must not be empty.
        ASSERT_TRUE(p.command) << args[0] << ": " << p.error;
        EXPECT_EQ(p.command->verb, verb) << args[0];
    }
    // The long options in full still work.
    Parsed p = parse({"compare", "--remove-extras", "--force"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_TRUE(p.command->remove_extras && p.command->force);
}

}  // namespace
}  // namespace travo::linux_cli
