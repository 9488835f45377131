/*
 * Runs creates on a fake platform and checks the master file they leave, down to its bytes, along
 * with the exit status and the status line on the screen. A test fills the platform's drives, sets
 * the faults it wants, passes an argument vector through Create::run and then reads back the
 * drives and the screen. Status 3 means the master file was written, 4 that an existing one was
 * left alone under /MN, and 1 that the create failed. Faults and files must be in place before the
 * run, and each further run takes a fresh RunState.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/shade.h"
#include "frontends/dos/dos_traits.h"
#include "frontends/os2/os2_traits.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"

namespace travo::test {
namespace {

// Packs a date as the year from 1980 in the top seven bits, then four bits of month and five of
// day: 2 January 1990 is 10 << 9 | 1 << 5 | 2 = 5154. Seven bits reach from 1980 to 2107; a year
// outside that range does not fit.
uint16_t dos_date(int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); }
// Seconds are kept in steps of two, so an odd second is rounded down: 9:30:12 is 9 << 11 | 30 << 5
// | 6 = 19398.
uint16_t dos_time(int h, int m, int s) { return static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2)); }

// One platform and one run state for a single create. Drive D is added here because most tests
// keep the master file there, away from the tree on C, so that it does not turn up in its own
// listing.
struct Create {
    FakePlatform p;
    RunState rs;
    explicit Create(const FormTraits& t = dos_traits()) : p(t) { p.add_drive('D'); }
    int run(std::vector<std::string> args) { return run_travo(p, rs, std::move(args)); }
    // Reads the full 42 cells of the status field, which is why the expected messages carry
    // trailing blanks; remains of a longer message would show up in the comparison.
    std::string status_line() { return slot_text(p, 6, 11, 42); }
};

// The include list picks files, not directories: COMMAND.COM and B.TXT match neither pattern and
// have no line, while SRC is recorded and entered although it matches none. The root of a drive
// has no "." and ".." lines, a directory below it has.
TEST(CreateMaster, WritesTheExampleFileByteForByte) {
    Create c;
    c.p.add_file("C:\\COMMAND.COM", std::string(100, 'x'));
    c.p.add_dir("C:\\SRC");
    FakeNode& a = c.p.add_file("C:\\SRC\\A.C", std::string(812, 'c'));
    a.date = dos_date(1990, 1, 2);
    a.time = dos_time(9, 30, 12);
    c.p.add_file("C:\\SRC\\B.TXT", "b");
    EXPECT_EQ(c.run({"/MX", "C:\\", "D:\\C.MST", "/I", "*.C", "*.H"}), 3);
    // The date column is day, month, year, so 2 January 1990 reads 020190. The last column is the
    // attribute byte in hex, 10 for a directory and 20 for an archive file.
    EXPECT_EQ(c.p.content("D:\\C.MST"),
              "!SUBTREE.I!\r\n"
              "I==> *.C *.H <==\r\n"
              "SRC                 0 010190 120000 10\r\n"
              ".                   0 010190 120000 10\r\n"
              "..                  0 010190 120000 10\r\n"
              "A.C               812 020190 093012 20\r\n"
              "DIRECTORYEND        0 000000 000000 00 // End of C:\\SRC\\ Marker\r\n"
              "DIRECTORYEND        0 000000 000000 00 // End of C:\\ Marker\r\n");
    EXPECT_EQ(c.status_line(), "Master file ready.                        ");
    // Agrees with the four entry lines SRC, ".", ".." and A.C; the two end markers are not among
    // them.
    EXPECT_EQ(slot_text(c.p, 18, 13, 3), "  4");
    EXPECT_EQ(slot_text(c.p, 21, 9, 3), "YES");
    EXPECT_EQ(slot_text(c.p, 45, 9, 3), "NO ");
}

// Without X in the option SUB still gets its own line, but it is not entered, so B.TXT and an end
// marker for SUB are absent.
TEST(CreateMaster, WithoutSubtreeWritesTheRootListingOnly) {
    Create c;
    c.p.add_file("C:\\WORK\\A.TXT", "a");
    c.p.add_file("C:\\WORK\\SUB\\B.TXT", "b");
    EXPECT_EQ(c.run({"/M", "C:\\WORK", "D:\\W.MST"}), 3);
    EXPECT_EQ(c.p.content("D:\\W.MST"),
              "!NOTREE!\r\n"
              ".                   0 010190 120000 10\r\n"
              "..                  0 010190 120000 10\r\n"
              "A.TXT               1 010190 120000 20\r\n"
              "SUB                 0 010190 120000 10\r\n"
              "DIRECTORYEND        0 000000 000000 00 // End of C:\\WORK\\ Marker\r\n");
}

// A list option given without items still puts its letter in the header and writes an empty list
// line, as /E does here.
TEST(CreateMaster, AnEmptyRootGivesHeaderListsAndOneEndMarker) {
    Create c;
    EXPECT_EQ(c.run({"/MX", "D:\\", "C:\\E.MST", "/E", "/X", "TMP", "OLD"}), 3);
    EXPECT_EQ(c.p.content("C:\\E.MST"),
              "!SUBTREE.E.X!\r\n"
              "E==> <==\r\n"
              "X==> TMP OLD <==\r\n"
              "DIRECTORYEND        0 000000 000000 00 // End of D:\\ Marker\r\n");
}

TEST(CreateMaster, AnExcludedDirectoryHasNoLineAndNoListing) {
    Create c;
    c.p.add_file("C:\\KEEP\\A.TXT", "a");
    c.p.add_file("C:\\TMP\\B.TXT", "b");
    c.p.add_file("C:\\KEEP\\TMP\\C.TXT", "c");
    EXPECT_EQ(c.run({"/MX", "C:\\", "D:\\X.MST", "/X", "tmp"}), 3);
    std::string m = c.p.content("D:\\X.MST");
    // The list line is the first place that holds TMP, five characters in, behind "X==> ". The
    // item was typed in lower case and is recorded in upper case.
    EXPECT_EQ(m.find("TMP"), m.find("X==> TMP <==") + 5);
    // Searching from the end token on covers entry lines and end markers alike, so neither the TMP
    // in the root nor the one below KEEP left a trace.
    EXPECT_EQ(m.find("TMP", m.find("<==")), std::string::npos);
    EXPECT_NE(m.find("A.TXT"), std::string::npos);
    EXPECT_EQ(m.find("B.TXT"), std::string::npos);
    EXPECT_EQ(m.find("C.TXT"), std::string::npos);
}

// Checks the edges of the line format: blanks inside and in front of a name, a name of
// several-byte characters, a size wider than its column, and years whose last two digits are 00
// and 07.
TEST(CreateMaster, NamesWithBlanksUtf8SizesAndDatesAtTheEnds) {
    Create c(os2_traits());
    FakeNode& big = c.p.add_file("C:\\T\\a b c");
    big.size = 123456789;
    big.date = dos_date(2000, 1, 1);
    big.time = dos_time(0, 0, 0);
    FakeNode& lead = c.p.add_file("C:\\T\\ lead");
    lead.date = dos_date(2107, 12, 31);
    lead.time = dos_time(23, 59, 58);
    c.p.add_file("C:\\T\\файл данных.txt", "12");
    EXPECT_EQ(c.run({"/M", "C:\\T", "D:\\T.MST"}), 3);
    std::string m = c.p.content("D:\\T.MST");
    // A blank in a name is written as the byte 0xB0. The literal is split because a hex escape
    // takes in all hex digits that follow, and b and c are such digits. The size column is eight
    // wide, so the nine digits push the date one place to the right.
    EXPECT_NE(m.find("a\xb0"
                     "b\xb0"
                     "c        123456789 010100 000000 20\r\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("\xb0lead               0 311207 235958 20\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("файл\xb0"
                     "данных.txt        2 010190 120000 20\r\n"),
              std::string::npos)
        << m;
}

// The core hands the platform its shade form; where the listing carries
// each name's form, that form is what the master file records and the
// compare pairs by, the name itself where it says so.
TEST(CreateMaster, NamesRecordedInTheShadeFormTheListingCarries) {
    // Fills the same tree for each of the three creates, so that their master files can be
    // compared.
    auto tree = [](Create& c) {
        c.p.add_file("C:\\T\\a b", "1");
        c.p.add_file("C:\\T\\sub dir\\x y z", "2");
        c.p.add_file("C:\\T\\plain", "3");
    };
    Create made_by_core(os2_traits());
    tree(made_by_core);
    EXPECT_EQ(made_by_core.run({"/MX", "C:\\T", "D:\\T.MST"}), 3);
    EXPECT_EQ(made_by_core.p.shade_fn, &shade_form);

    Create made_where_read(os2_traits());
    tree(made_where_read);
    made_where_read.p.shades_where_read = true;
    EXPECT_EQ(made_where_read.run({"/MX", "C:\\T", "D:\\T.MST"}), 3);
    EXPECT_EQ(made_where_read.p.content("D:\\T.MST"), made_by_core.p.content("D:\\T.MST"));
    // A second run on the same platform needs its own state. Status 0 shows that the compare pairs
    // the names again through the forms the listing carries.
    RunState again;
    EXPECT_EQ(run_travo(made_where_read.p, again, {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\T.OUT"}), 0);

    Create marked(os2_traits());
    tree(marked);
    marked.p.shades_where_read = true;
    // Replaces the form of one name. False says that the name stands for itself, so "x y z" is
    // expected below with plain blanks instead of 0xB0.
    marked.p.shade_instead = [](std::string_view name, std::string& shaded) {
        if (name != "a b") return false;
        shaded = "MARKED";
        return true;
    };
    EXPECT_EQ(marked.run({"/MX", "C:\\T", "D:\\T.MST"}), 3);
    const std::string m = marked.p.content("D:\\T.MST");
    EXPECT_NE(m.find("\r\nMARKED              1 "), std::string::npos) << m;
    EXPECT_NE(m.find("\r\nx y z               1 "), std::string::npos) << m;
    EXPECT_NE(m.find("\r\nplain               1 "), std::string::npos) << m;
}

TEST(CreateMaster, SkipsNamesTheFileCannotCarry) {
    Create c(os2_traits());
    FakeNode& dir = c.p.add_dir("C:\\S");
    // Each name but "ok" would be misread from the file: a tab or newline breaks the line,
    // DirectoryEnd looks like an end marker in spite of its case, // starts a comment, and 0xB0
    // stands for a blank.
    for (const char* name : {"ok", "tab\tname", "DirectoryEnd", "//comment", "deg\xb0", "new\nline"}) {
        auto node = std::make_unique<FakeNode>();
        node->name = name;
        node->parent = &dir;
        dir.children.push_back(std::move(node));
    }
    // The last child, "new\nline", becomes a directory, so the test also covers that a skipped
    // directory is not entered and leaves no end marker.
    dir.children.back()->dir = true;
    dir.children.back()->attrib = ATTR_DIRECTORY;
    EXPECT_EQ(c.run({"/MX", "C:\\S", "D:\\S.MST"}), 3);
    EXPECT_EQ(c.p.content("D:\\S.MST"),
              "!SUBTREE!\r\n"
              ".                   0 010190 120000 10\r\n"
              "..                  0 010190 120000 10\r\n"
              "ok                  0 010190 120000 20\r\n"
              "DIRECTORYEND        0 000000 000000 00 // End of C:\\S\\ Marker\r\n");
}

// Each level adds nine characters to "C:", so the path is 74 long at DIRNAME7 and 83 at DIRNAME8.
// The deeper one gets neither a line nor a listing, and the create still ends with status 3.
TEST(CreateMaster, ADirectoryBeyondThePathLimitIsNotTaken) {
    Create c;
    std::string dir = "C:";
    for (int i = 0; i < 9; ++i) dir += "\\DIRNAME" + std::to_string(i);  // 9 x 9 characters
    c.p.add_file(dir + "\\F.TXT", "f");
    EXPECT_EQ(c.run({"/MX", "C:\\", "D:\\L.MST"}), 3);
    std::string m = c.p.content("D:\\L.MST");
    EXPECT_NE(
        m.find("End of C:\\DIRNAME0\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6\\DIRNAME7\\ Marker"),
        std::string::npos);
    EXPECT_EQ(m.find("DIRNAME8"), std::string::npos);
}

TEST(CreateMaster, NoUpdateLeavesAnExistingFileAlone) {
    Create c;
    c.p.add_file("D:\\M.MST", "old content");
    EXPECT_EQ(c.run({"/MN", "C:\\", "D:\\M.MST"}), 4);
    EXPECT_EQ(c.p.content("D:\\M.MST"), "old content");
    EXPECT_EQ(c.status_line(), "Master file already exists.               ");
    Create again;
    again.p.add_file("D:\\M.MST", "!SUBTREE!\r\nold content");
    EXPECT_EQ(again.run({"/M", "C:\\", "D:\\M.MST"}), 3);
    // rfind with position 0 looks at the start of the text alone, so this asks whether the file
    // begins with the new header.
    EXPECT_EQ(again.p.content("D:\\M.MST").rfind("!NOTREE!\r\n", 0), 0u);
    // The drive holds nothing but the master file, so no working file stayed behind after the
    // replacement.
    EXPECT_EQ(again.p.names("D:\\"), std::vector<std::string>{"M.MST"});
}

// Only a master file is written over unasked: a file of the user's own at
// the master file's path is left as it was, with status 1 and a line
// saying how to write over it all the same.
TEST(CreateMaster, AnExistingFileIsWrittenOverOnlyWhenItIsAMasterFileOrTheUserForcesIt) {
    struct Row {
        const char* name;
        std::string content;
        bool forced;
        bool written;
    };
    // The header must be the first token, with white space allowed before it. The byte 0x1A ends a
    // DOS text, so a header behind it does not count, and neither does a token of 49 characters
    // that merely starts like one. An empty file is treated as the user's own.
    const Row rows[] = {
        {"a master file", "!SUBTREE.I!\r\nI==> *.C <==\r\n", false, true},
        {"a master file cut short", "!NOTREE!", false, true},
        {"a header behind white space", " \r\n\t!SUBTREE!\r\n", false, true},
        {"a file of the user's", "notes of mine\r\n", false, false},
        {"an empty file", "", false, false},
        {"a header after the text's end", "\x1a!SUBTREE!\r\n", false, false},
        {"a header token beyond its field", "!SUBTREE!" + std::string(40, 'x'), false, false},
        {"a header not first", "notes !SUBTREE!\r\n", false, false},
        {"a file of the user's, forced", "notes of mine\r\n", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Create c;
        c.p.add_file("C:\\A.TXT", "a");
        c.p.add_file("D:\\M.MST", row.content);
        c.p.force_overwrite = row.forced;
        if (row.written) {
            EXPECT_EQ(c.run({"/M", "C:\\", "D:\\M.MST"}), 3);
            // A drive root has no dot lines, so A.TXT follows the header directly. Asking for both
            // tells the new file from the old "!NOTREE!" of the second row.
            EXPECT_EQ(c.p.content("D:\\M.MST").rfind("!NOTREE!\r\nA.TXT", 0), 0u);
            EXPECT_TRUE(c.p.told.empty());
        } else {
            EXPECT_EQ(c.run({"/M", "C:\\", "D:\\M.MST"}), 1);
            EXPECT_EQ(c.status_line(), "ERROR - Unable to create master file.     ");
            EXPECT_EQ(c.p.content("D:\\M.MST"), row.content);
            EXPECT_EQ(c.p.told,
                      std::vector<std::string>{"D:\\M.MST is not a master file: TRAVO_FORCE=1 writes over it"});
        }
        EXPECT_EQ(c.p.names("D:\\"), std::vector<std::string>{"M.MST"});
    }
}

TEST(CreateMaster, AFailedCreateKeepsTheOldMasterFileAndLeavesNothingBesideIt) {
    struct Row {
        const char* name;
        // Applied after the tree and the old master file are in place, since the read-only case
        // looks that file up and changes it.
        std::function<void(Create&)> fault;
        const char* message;
    };
    const Row rows[] = {
        {"no write at all", [](Create& c) { c.p.fail_writes_after = 0; }, "ERROR - Unable to create master file.     "},
        {"a write fails early", [](Create& c) { c.p.fail_writes_after = 100; },
         "ERROR - Unable to create master file.     "},
        {"a write fails late", [](Create& c) { c.p.fail_writes_after = 70000; },
         "ERROR - Unable to create master file.     "},
        {"the new file cannot be put in place", [](Create& c) { c.p.replace_fails = true; },
         "ERROR - Unable to create master file.     "},
        {"an unreadable directory", [](Create& c) { c.p.add_dir("C:\\SUB").unreadable = true; },
         "ERROR - Unable to read directory.         "},
        {"a read-only master file", [](Create& c) { c.p.find("D:\\M.MST")->attrib |= ATTR_READONLY; },
         "ERROR - Unable to create master file.     "},
    };
    for (const Row& row : rows) {
        Create c;
        // With 3000 entry lines of 40 bytes the new master file comes to about 120,000 bytes, so
        // the fault after 70000 strikes when much of it has already been written.
        for (int i = 0; i < 3000; ++i) c.p.add_file("C:\\F" + std::to_string(i) + ".TXT");
        c.p.add_file("D:\\M.MST", "!SUBTREE!\r\nold content");
        row.fault(c);
        EXPECT_EQ(c.run({"/MX", "C:\\", "D:\\M.MST"}), 1) << row.name;
        EXPECT_EQ(c.status_line(), row.message) << row.name;
        // The old file must survive whole whichever step fails, and the next check makes sure that
        // the unfinished new one is gone too.
        EXPECT_EQ(c.p.content("D:\\M.MST"), "!SUBTREE!\r\nold content") << row.name;
        EXPECT_EQ(c.p.names("D:\\"), std::vector<std::string>{"M.MST"}) << row.name;
    }
    Create c;
    // No drive Q was added, so here the master file has no place to be created at all.
    EXPECT_EQ(c.run({"/M", "C:\\", "Q:\\M.MST"}), 1);
    EXPECT_EQ(c.status_line(), "ERROR - Unable to create master file.     ");
}

// Putting the new file in place is the point of no return. A break before it aborts the run and
// keeps the old file; a break after it comes too late, and the create is reported as done with no
// failure told.
TEST(CreateMaster, ABreakWhileTheMasterIsPutInPlaceFailsOnlyBeforeItHasItsName) {
    using When = FakePlatform::BreakInReplace;
    // An older master file of the tree: a create may write over it.
    const std::string kOld = "!NOTREE!\r\nDIRECTORYEND        0 000000 000000 00 // End of C:\\T\\ Marker\r\n";
    struct Row {
        When when;
        int status;
        bool new_master;
        const char* status_line;
        std::vector<std::string> failures;
    };
    const Row rows[] = {
        {When::Before, 1, false, "INTERRUPT - Program aborted.              ", {"INTERRUPT - Program aborted."}},
        {When::After, 3, true, "Master file ready.                        ", {}},
    };
    for (const FormTraits* form : {&dos_traits(), &os2_traits()}) {
        for (const Row& row : rows) {
            Create c(*form);
            c.p.add_file("C:\\T\\A.TXT", "a");
            c.p.add_file("D:\\M.MST", kOld);
            c.p.break_in_replace = row.when;
            EXPECT_EQ(c.run({"/MX", "C:\\T", "D:\\M.MST"}), row.status);
            const std::string m = c.p.content("D:\\M.MST");
            // Together with the next check this rules out a half-written file: without A.TXT the
            // content must equal the old file exactly, and with it must differ.
            EXPECT_EQ(m.find("A.TXT") != std::string::npos, row.new_master) << m;
            EXPECT_EQ(m == kOld, !row.new_master) << m;
            EXPECT_EQ(c.p.names("D:\\"), std::vector<std::string>{"M.MST"});
            EXPECT_EQ(c.status_line(), row.status_line);
            EXPECT_EQ(c.p.failures, row.failures);
        }
    }
}

TEST(CreateMaster, ListItemsTheListLineCannotGiveBackAreRefused) {
    // Written, each would read back as another list: none, two items, or
    // one cut short by its end token.
    for (const char* item : {"", "*.C X", "<==", "A\tB"}) {
        Create c;
        c.p.add_file("C:\\A.C", "a");
        EXPECT_EQ(c.run({"/M", "C:\\", "D:\\C.MST", "/I", item}), 1) << item;
        EXPECT_EQ(slot_text(c.p, 6, 11, 42), "ERROR - Invalid list item.                ") << item;
        // The refusal comes without leaving a master file, not even an empty one.
        EXPECT_EQ(c.p.find("D:\\C.MST"), nullptr) << item;
    }
    // Items that merely resemble the tokens of a list line are accepted; "<=" is not the end token
    // "<==".
    Create fine;
    fine.p.add_file("C:\\A.C", "a");
    EXPECT_EQ(fine.run({"/M", "C:\\", "D:\\C.MST", "/I", "<=", "==>"}), 3);
}

// A name that cannot be recorded does not fail the create: the status stays 3, and the platform is
// told how many were left out, here the end marker's name and one with a control character.
TEST(CreateMaster, NamesTheMasterFileCannotCarryAreCountedForTheUser) {
    Create c;
    c.p.add_dir("C:\\T");
    c.p.add_file("C:\\T\\OK.TXT", "a");
    c.p.add_file("C:\\T\\DIRECTORYEND", "b");
    c.p.add_file("C:\\T\\A\x01B", "c");
    EXPECT_EQ(c.run({"/M", "C:\\T", "D:\\C.MST"}), 3);
    EXPECT_EQ(c.p.skipped_names, 2);
}


TEST(CreateMaster, TheMasterFileBeingWrittenIsNotRecorded) {
    Create c;
    c.p.add_file("C:\\T\\A.TXT", "a");
    // Starts with a header so that the create may write over it without being forced.
    c.p.add_file("C:\\T\\T.MST", "!NOTREE! an older one");
    c.p.add_file("C:\\T\\SUB\\T.MST", "another file of that name");
    EXPECT_EQ(c.run({"/MX", "C:\\T", "C:\\T\\T.MST"}), 3);
    std::string m = c.p.content("C:\\T\\T.MST");
    // Equal first and last positions mean at most one match, and the next check rules out none.
    // The blanks after the name tie the search to the name column.
    EXPECT_EQ(m.find("T.MST   "), m.rfind("T.MST   "));  // only the one in SUB
    EXPECT_NE(m.find("T.MST   "), std::string::npos);
    EXPECT_NE(m.find("A.TXT"), std::string::npos);
    EXPECT_EQ(m.find("AA.AAA"), std::string::npos);  // nor the new one beside it
}


TEST(CreateMaster, ListsLeaveNamesAsTheHostSpellsThem) {
    // Patterns are tried in upper case; the names equal but for case that
    // the host keeps apart stay apart in the master file.
    Create c(os2_traits());
    // The two names differ in case alone, so their sizes of 1 and 2 show which line belongs to
    // which file.
    c.p.add_file("C:\\T\\README.MD", "1");
    c.p.add_file("C:\\T\\readme.md", "22");
    c.p.add_file("C:\\T\\junk.tmp", "3");
    EXPECT_EQ(c.run({"/M", "C:\\T", "D:\\C.MST", "/E", "*.TMP"}), 3);
    std::string m = c.p.content("D:\\C.MST");
    EXPECT_NE(m.find("README.MD           1 "), std::string::npos) << m;
    EXPECT_NE(m.find("readme.md           2 "), std::string::npos) << m;
    EXPECT_EQ(m.find("junk.tmp"), std::string::npos);
}


TEST(CreateMaster, TheOs2BuildTakesCommandLinePathsAsTyped) {
    // In upper case C:\work would name the other directory of the two.
    Create os2(os2_traits());
    os2.p.add_dir("C:\\work");
    os2.p.add_dir("C:\\WORK");
    os2.p.add_file("C:\\work\\mine.txt", "1");
    os2.p.add_file("C:\\WORK\\other.txt", "2");
    EXPECT_EQ(os2.run({"/M", "c:\\work", "D:\\w.mst"}), 3);
    // The drive letter is put in upper case and a closing backslash is added, but the directory
    // keeps its typed case.
    EXPECT_EQ(os2.rs.asked.search_path, "C:\\work\\");
    std::string m = os2.p.content("D:\\w.mst");
    EXPECT_NE(m.find("mine.txt"), std::string::npos) << m;
    EXPECT_EQ(m.find("other.txt"), std::string::npos) << m;
    // The DOS form turns the whole path into upper case, so the same argument finds C:\WORK.
    Create dos;
    dos.p.add_file("C:\\WORK\\MINE.TXT", "1");
    EXPECT_EQ(dos.run({"/M", "c:\\work", "D:\\w.mst"}), 3);
    EXPECT_EQ(dos.rs.asked.search_path, "C:\\WORK\\");
}

}  // namespace
}  // namespace travo::test
