/*
 * Checks name selection at two levels: the bare wildcard match, through a table of names and
 * patterns, and the include and exclude lists that select_entry applies with it. The list tests
 * build a fresh run state, add patterns along with their option bit, then ask whether a name with
 * given attributes is taken.
 */
#include <gtest/gtest.h>

#include "frontends/dos/dos_traits.h"
#include "run/entry.h"
#include "support/fake_platform.h"
#include "tree/patterns.h"

namespace travo::test {
namespace {

// A star skips to the first occurrence of the character after it and never retries. For BANANA and
// *A it stops at the first A, the pattern ends with NANA left over, and the result is 0. After a
// star, ? and * are sought literally, so *?B fails on AXB.
TEST(WildcardMatch, StarStopsAtTheNextCharacterWithoutBacktracking) {
    struct Case {
        const char* name;
        const char* pattern;
        int want;
    } cases[] = {
        {"A.C", "A.C", 1},
        {"A.C", "A.D", 0},
        {"A.C", "?.C", 1},
        {"A.C", "?.?", 1},
        {"AB.C", "?.C", 0},
        {"A", "A?", 0},
        {".", "?", 1},
        {"A.C", "*.C", 1},
        {"A.C.C", "*.C", 0},
        {"BANANA", "*A", 0},
        {"A", "A*", 1},
        {"ABC", "A*", 1},
        {".", "*", 1},
        {"..", "*", 1},
        {"ANY.THING", "*", 1},
        {"NOEXT", "*.*", 0},
        {"A.B", "*.*", 1},
        {".", "*.*", 1},
        {"..", "*.*", 1},
        {"AXB", "*?B", 0},
        {"AXB", "**B", 0},
        {"TEST123.OUT", "TEST???.OUT", 1},
        {"TEST12.OUT", "TEST???.OUT", 0},
        {"TEST1234.OUT", "TEST???.OUT", 0},
        {"A.TMP", "*.TMP", 1},
        {"A.B.TMP", "*.TMP", 0},
        {"a.c", "A.C", 0},
        {"", "", 1},
        {"", "*", 1},
        {"", "?", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.name, c.pattern), c.want) << c.name << " ~ " << c.pattern;
}

struct Lists {
    FakePlatform p{dos_traits()};
    RunState rs;
    Lists() {
        rs.platform = &p;
        init_run_state(rs);
    }
    // The option bit is set even with no items, which gives an active but empty list. Each append
    // returns the tail for the next.
    void add(PatternNode* head, OptionFlags bit, std::initializer_list<const char*> items) {
        rs.asked.options |= bit;
        PatternNode* tail = head;
        for (const char* item : items) tail = append_pattern(rs.held.arena, tail, item);
    }
    // The name is a copy, so tests of its spelling call select_entry directly.
    int take(std::string name, unsigned attrib = ATTR_ARCHIVE) { return select_entry(rs.asked, name, attrib); }
};

TEST(SelectEntry, IncludeListAppliesToFilesOnly) {
    Lists l;
    l.add(l.rs.asked.include_list, OPT_INCLUDE, {"*.C"});
    EXPECT_EQ(l.take("A.C"), 1);
    EXPECT_EQ(l.take("A.C.C"), 0);
    EXPECT_EQ(l.take("A.CPP"), 0);
    EXPECT_EQ(l.take("SRC", ATTR_DIRECTORY), 1);
}

// A.B.TMP is kept because the star stops at the first dot, leaving B against T.
TEST(SelectEntry, ExcludeListsOfFilesAndOfDirectoriesStayApart) {
    Lists l;
    l.add(l.rs.asked.exclude_list, OPT_EXCLUDE, {"*.TMP"});
    l.add(l.rs.asked.exclude_dir_list, OPT_EXCLUDE_DIRS, {"TMP"});
    EXPECT_EQ(l.take("A.TMP"), 0);
    EXPECT_EQ(l.take("A.DOC"), 1);
    EXPECT_EQ(l.take("A.B.TMP"), 1);
    EXPECT_EQ(l.take("TMP"), 1);
    EXPECT_EQ(l.take("TMP", ATTR_DIRECTORY), 0);
    EXPECT_EQ(l.take("X.TMP", ATTR_DIRECTORY), 1);
}

TEST(SelectEntry, ExcludeDirectoryStarRejectsEveryDirectoryDotsIncluded) {
    Lists l;
    l.add(l.rs.asked.exclude_dir_list, OPT_EXCLUDE_DIRS, {"*"});
    for (const char* d : {".", "..", "SRC"}) EXPECT_EQ(l.take(d, ATTR_DIRECTORY), 0) << d;
    EXPECT_EQ(l.take("FILE.TXT"), 1);
}

TEST(SelectEntry, AnEmptyIncludeListTakesEveryFileAndLeavesTheCase) {
    Lists l;
    l.add(l.rs.asked.include_list, OPT_INCLUDE, {});
    std::string name = "lower.c";
    EXPECT_EQ(select_entry(l.rs.asked, name, ATTR_ARCHIVE), 1);
    EXPECT_EQ(name, "lower.c");
}

// The match itself is case-sensitive, so select_entry must fold the name without altering the
// caller's string.
TEST(SelectEntry, TriesPatternsInUpperCaseAndLeavesTheNameAsSpelt) {
    Lists l;
    l.add(l.rs.asked.include_list, OPT_INCLUDE, {"MY FILE.*"});
    std::string name = "my file.txt";
    EXPECT_EQ(select_entry(l.rs.asked, name, ATTR_ARCHIVE), 1);
    EXPECT_EQ(name, "my file.txt");
}

}  // namespace
}  // namespace travo::test
