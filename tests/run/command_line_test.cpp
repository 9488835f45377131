#include <gtest/gtest.h>

#include <set>

#include "frontends/dos/dos_traits.h"
#include "frontends/os2/os2_traits.h"
#include "run/entry.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"

namespace travo::test {
namespace {

// The head node carries no item of its own, so collection starts at the node after it. The head
// must exist even when the list is empty.
std::vector<std::string> list_of(PatternNode* head) {
    std::vector<std::string> items;
    for (PatternNode* n = head->next; n; n = n->next) items.push_back(n->text);
    return items;
}

// A whole run through the program's entry; what the command line set stays
// in the run state, and a refused line shows on the message line.
struct Started {
    FakePlatform p{dos_traits()};
    RunState rs;
    int status = -1;

    // host_paths: the paths that exist of the host's own.
    explicit Started(std::vector<std::string> args, const FormTraits& t = dos_traits(),
                     std::set<std::string> host_paths = {})
        : p(t) {
        p.add_drive('D');
        p.host_paths = std::move(host_paths);
        status = run_travo(p, rs, std::move(args));
    }
    // The slot is read at its full width of 37 columns, so expected texts must be padded with
    // blanks.
    std::string mode_line() { return slot_text(p, 13, 6, 37); }
    std::string message() { return slot_text(p, 6, 11, 42); }
    // The command line was taken: whatever ended the run came after it.
    bool taken() {
        // The refusals are matched as prefixes because the message slot is padded to 42 columns.
        // The refusal of a Linux path is not in this list, so a test for it has to compare the
        // message itself.
        for (const char* refusal : {"ERROR - No valid options specified.", "ERROR - Argument too long.",
                                    "ERROR - List item too long.", "ERROR - Invalid list item."})
            if (message().rfind(refusal, 0) == 0) return false;
        return true;
    }
};

struct OptionCase {
    const char* option;
    OptionFlags expected;
    const char* mode_line;
};

// GoogleTest finds this overload by its name and argument type and prints the option where it
// would otherwise dump the bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.option; }

class OptionLetters : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionLetters, SetBitsAndWriteTheModeLine) {
    Started s({GetParam().option, "C:\\", "M.MST"});
    ASSERT_TRUE(s.taken()) << s.message();
    EXPECT_EQ(s.rs.asked.options, GetParam().expected);
    EXPECT_EQ(s.mode_line(), std::string(GetParam().mode_line) + std::string(37 - strlen(GetParam().mode_line), ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionLetters,
    testing::Values(OptionCase{"/S", OPT_SIZE, "Compare size"},
                    OptionCase{"/ATDS", OPT_SIZE | OPT_DATE | OPT_TIME | OPT_MODE, "Compare size date time mode"},
                    OptionCase{"/sdtabvwer", 0x0ff8, "Compare size date time mode"},
                    OptionCase{"/SE", OPT_SIZE, "Compare size"},
                    OptionCase{"/DE", OPT_DATE | OPT_EXCLUDE_DS, "Compare date"},
                    OptionCase{"/ED", OPT_DATE | OPT_EXCLUDE_DS, "Compare date"},
                    OptionCase{"/SX", OPT_SIZE, "Compare size"}, OptionCase{"/m", OPT_CREATE, "Create master file"},
                    OptionCase{"/MX", OPT_CREATE | OPT_SUBTREE, "Create subtree master file"},
                    OptionCase{"/NMX", OPT_CREATE | OPT_SUBTREE | OPT_NO_UPDATE,
                               "Create subtree master file, no update"},
                    OptionCase{"/MS", OPT_CREATE, "Create master file"}));

TEST(OptionLetters, WithoutValidLettersEndTheRunWithStatusOne) {
    // None of these arguments holds S, D, T, A or M. B, V, W and R only modify a compare, so on
    // their own they do not make a valid option.
    for (const char* option : {"/E", "/?", "/BVWR", "/"}) {
        Started s({option});
        EXPECT_EQ(s.status, 1) << option;
        EXPECT_EQ(s.mode_line(), std::string(37, ' ')) << option;
        EXPECT_EQ(slot_text(s.p, 6, 11, 42), "ERROR - No valid options specified.       ") << option;
        EXPECT_EQ(s.p.color_at(20, 15), 12) << option;
        EXPECT_EQ(s.p.tones, 1);
    }
}

// A host path where the option argument stands is refused before its letters
// are read; option arguments as they are written, slashes and all, are not.
TEST(OptionArgument, AnExistingHostPathIsRefusedBeforeItsLettersAreRead) {
    const std::set<std::string> host = {"/srv/data", "/srv/data/", "/tmp", "/home/me/notes.txt"};
    struct Case {
        const char* option;
        bool refused;
        bool asked;  // the platform was asked whether the host holds it
    } cases[] = {
        {"/srv/data", true, true},                                          // S R V D A T: a compare with R
        {"/srv/data/", true, true},    {"/home/me/notes.txt", true, true},  // M: a create
        {"/srv/nowhere", false, true},                                      // names nothing: letters, as ever
        {"/S/D/T", false, true},       {"/tmp", true, true},  // T M P: a create over the drive's master file
        {"/SDTA", false, true},        {"/MX", false, true},
    };
    for (const Case& c : cases) {
        for (const FormTraits* form : {&dos_traits(), &os2_traits()}) {
            Started s({c.option, "C:\\", "M.MST"}, *form, host);
            std::string name = std::string(c.option) + (form == &dos_traits() ? " DOS" : " OS/2");
            // Asked as typed: the DOS build's upper case would name another path.
            EXPECT_EQ(s.p.host_paths_asked, c.asked ? std::vector<std::string>{c.option} : std::vector<std::string>{})
                << name;
            if (!c.refused) {
                EXPECT_TRUE(s.taken()) << name << ": " << s.message();
                EXPECT_NE(s.message(), "ERROR - Option argument is a Linux path.  ") << name;
                continue;
            }
            EXPECT_EQ(s.status, 1) << name;
            EXPECT_EQ(s.message(), "ERROR - Option argument is a Linux path.  ") << name;
            EXPECT_EQ(s.rs.asked.options, 0u) << name;
            EXPECT_TRUE(s.p.deleted.empty() && s.p.removed.empty() && s.p.commands.empty()) << name;
            EXPECT_EQ(s.p.find("C:\\M.MST"), nullptr) << name;
        }
    }
}

// Slashes alone hold no letter to misread: they are an option argument
// without a valid option, whatever the host holds of that name.
TEST(OptionArgument, SlashesAloneAreNoPathToRefuse) {
    for (const char* option : {"/", "//", "/./"}) {
        Started s({option, "C:\\", "M.MST"}, os2_traits(), {"/", "//", "/./"});
        EXPECT_TRUE(s.p.host_paths_asked.empty()) << option;
        EXPECT_EQ(s.status, 1) << option;
        EXPECT_EQ(s.message(), "ERROR - No valid options specified.       ") << option;
    }
}

TEST(ArgumentPositions, WithAndWithoutTheOptionArgument) {
    Started with({"/SD", "c:\\", "m.mst", "out.txt", "e", "ignored"});
    EXPECT_EQ(with.rs.asked.search_path, "C:\\");
    EXPECT_EQ(with.rs.asked.master_path, "M.MST");
    EXPECT_EQ(with.rs.asked.output_path, "OUT.TXT");
    EXPECT_EQ(with.rs.asked.fast_drive, 'e');

    Started without({"C:\\", "M.MST", "/X"});
    EXPECT_EQ(without.rs.asked.options, OPT_SIZE | OPT_DATE | OPT_TIME | OPT_MODE | OPT_NO_DOTS);
    EXPECT_EQ(without.mode_line().substr(0, 27), "Compare size date time mode");
    EXPECT_EQ(without.rs.asked.search_path, "C:\\");
    EXPECT_EQ(without.rs.asked.master_path, "C:\\M.MST");  // completed from the start directory
    EXPECT_EQ(without.rs.asked.output_path, "/X");         // a list switch there is the output file
    EXPECT_EQ(without.rs.asked.fast_drive, 'C');           // none given: none found by its label either

    Started none({});
    EXPECT_EQ(none.rs.asked.options, OPT_SIZE | OPT_DATE | OPT_TIME | OPT_MODE | OPT_NO_DOTS);
    EXPECT_EQ(none.rs.asked.search_path, "C:\\");  // the defaults
    EXPECT_EQ(none.rs.asked.master_path, "C:\\CDRIVE.MST");
}

TEST(ListCollection, TakesTheListsInTheOrderIEXWhateverTheLine) {
    Started s({"/M", "C:\\", "D:\\C.MST", "/X", "tmp", "/I", "A?.C", "b.h"});
    EXPECT_EQ(s.rs.asked.options, OPT_CREATE | OPT_INCLUDE | OPT_EXCLUDE_DIRS);
    EXPECT_EQ(list_of(s.rs.asked.include_list), (std::vector<std::string>{"A?.C", "B.H"}));
    EXPECT_EQ(list_of(s.rs.asked.exclude_dir_list), (std::vector<std::string>{"TMP"}));
    EXPECT_TRUE(list_of(s.rs.asked.exclude_list).empty());
}

TEST(ListCollection, ASwitchWithoutItemsGivesAnEmptyListWithItsBit) {
    Started s({"/M", "C:\\", "D:\\C.MST", "/e"});
    EXPECT_EQ(s.rs.asked.options, OPT_CREATE | OPT_EXCLUDE);
    EXPECT_EQ(s.rs.asked.exclude_list->next, nullptr);
}

TEST(ListCollection, ASwitchInAPathPositionStillOpensItsList) {
    Started s({"/M", "/I", "A.C"});
    EXPECT_EQ(s.rs.asked.search_path, "C:\\/I\\");
    EXPECT_EQ(s.rs.asked.master_path, "C:\\A.C");
    EXPECT_EQ(list_of(s.rs.asked.include_list), (std::vector<std::string>{"A.C"}));
}

TEST(ListCollection, RepeatedSwitchesAddToOneList) {
    Started s({"/M", "C:\\", "M.MST", "/X", "a", "/I", "b", "/x", "c", "d"});
    EXPECT_EQ(list_of(s.rs.asked.exclude_dir_list), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(list_of(s.rs.asked.include_list), (std::vector<std::string>{"B"}));
}

TEST(ArgumentLimits, TooLongItemsAndPathsAreRefusedNeverCut) {
    Started item({"/M", "C:\\", "M.MST", "/I", "ABCDEFGH.IJKLM"});  // 14 characters
    EXPECT_EQ(item.status, 1);
    EXPECT_EQ(slot_text(item.p, 6, 11, 42), "ERROR - List item too long.               ");

    Started os2_item({"/M", "C:\\", "M.MST", "/I", "ABCDEFGH.IJKLM"}, os2_traits());
    EXPECT_TRUE(os2_item.taken());

    std::string long_path = "C:\\" + std::string(77, 'A');  // 80 characters
    Started path({"/S", long_path, "M.MST"});
    EXPECT_EQ(path.status, 1);
    EXPECT_EQ(slot_text(path.p, 6, 11, 42), "ERROR - Argument too long.                ");
    Started fits({"/S", long_path.substr(0, 79), "M.MST"});
    EXPECT_TRUE(fits.taken());
    Started os2_path({"/S", long_path, "M.MST"}, os2_traits());
    EXPECT_TRUE(os2_path.taken());
}

}  // namespace
}  // namespace travo::test
