// The master file read on the compare's thread and read ahead on a thread of
// its own give the same run, token for token, error for error.
#include <gtest/gtest.h>

#include <thread>

#include "base/shade.h"
#include "console/fatal.h"
#include "master/master_reader.h"
#include "master/read_master.h"
#include "support/byte_source.h"
#include "support/compare_fixture.h"

namespace travo::test {
namespace {

using Mode = MasterFeedSettings::Mode;

// The reader settings a run is given, the rest as a run's own.
MasterFeedSettings feed(Mode mode) {
    MasterFeedSettings s;
    s.mode = mode;
    return s;
}

// Small numbers here move the block boundaries into the middle of entries and make the feed run
// out of room early; the overload above leaves both fields at their defaults.
MasterFeedSettings feed(Mode mode, size_t block_tokens, size_t blocks) {
    MasterFeedSettings s = feed(mode);
    s.block_tokens = block_tokens;
    s.blocks = blocks;
    return s;
}

// F0.TXT, F1.TXT and so on.
std::string numbered(int i) {
    std::string name = "F";
    name += std::to_string(i);
    name += ".TXT";
    return name;
}

// A missing subtree of entries, a changed file, an extra and comments.
std::string sample_master() {
    // The sizes are chosen against the files that compare() puts on the disk: KEEP.TXT holds "k",
    // one byte as listed, while CHANGED.TXT holds "new size", eight bytes against the 3 listed.
    // SUB and its files are not on the disk at all, so the whole subtree is missing. EXTRA.TXT is
    // on the disk and deliberately not listed here.
    std::string m = "!SUBTREE!\n" + dots() + entry("KEEP.TXT", 1, 10190, 120000, 0x20) + "// a comment line\n" +
                    entry("CHANGED.TXT", 3, 10190, 120000, 0x20) + dir_entry("SUB") + dots();
    for (int i = 0; i < 12; ++i) m += entry(numbered(i), i, 10190, 120000, 0x20);
    // The inner directory ends before the root. Text appended after this string therefore comes
    // after the root's end marker, which the damaged masters built from it rely on.
    return m + end_of("C:\\T\\SUB\\") + end_of("C:\\T\\");
}

// What a run leaves behind, gathered so that a threaded run and an in-thread run can be compared
// as one value.
struct Outcome {
    int status;
    std::string report, screen;
    std::vector<std::string> failures;
    Count items, missing;
    bool whole;
    std::string root;
    // Compares member by member, so a field added to the struct joins every comparison by itself.
    bool operator==(const Outcome&) const = default;
};

// Used by gtest when two outcomes differ. Only the first failure message and the report are
// printed in full; screen, whole and root are compared but not shown, so two outcomes that print
// alike may still differ in one of those.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "status " << o.status << ", items " << o.items << ", missing " << o.missing
              << (o.failures.empty() ? "" : ", " + o.failures[0]) << "\n"
              << o.report;
}

// Runs one whole compare on a fresh fake platform with a fixed set of files, so that between two
// calls with the same text and traits only the feed settings can change the outcome.
Outcome compare(const std::string& master_text, const FormTraits& traits, const MasterFeedSettings& settings) {
    CompareRun r(traits);
    // Must be set before run(), as the run takes its feed settings from here.
    r.rs.asked.feed_settings = settings;
    r.p.add_file("C:\\T\\KEEP.TXT", "k");
    r.p.add_file("C:\\T\\CHANGED.TXT", "new size");
    r.p.add_file("C:\\T\\EXTRA.TXT", "x");
    r.p.add_file("D:\\M.MST", master_text);
    Outcome o;
    o.status = r.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
    o.report = r.report();
    // All 25 rows are taken, so a message or counter that lands on another row makes the outcomes
    // differ too.
    for (int row = 1; row <= 25; ++row) o.screen += r.p.screen.row_text(row) + "\n";
    o.failures = r.p.failures;
    o.items = r.rs.counts.items;
    o.missing = r.rs.counts.missing;
    o.whole = r.rs.held.master.whole;
    o.root = r.rs.held.master.root;
    // Checked on every run, failed ones included: a reader still held here could still have its
    // thread at work on the file.
    EXPECT_FALSE(r.rs.held.master_reader) << "the reader outlived the run";
    return o;
}

Outcome in_thread(const std::string& text, const FormTraits& traits = dos_traits()) {
    return compare(text, traits, feed(Mode::InThread));
}

// Two blocks, so that the feed can be only a little ahead of the compare and has to wait for room
// when the text has more tokens than they hold.
Outcome threaded(const std::string& text, size_t block_tokens, const FormTraits& traits = dos_traits()) {
    return compare(text, traits, feed(Mode::Thread, block_tokens, 2));
}

// The feed tells the platform each directory the compare will go down
// into, in the file's order and a block's at a time: blanks back, "." and
// ".." and files not, and nothing past what it cannot follow.
TEST(MasterFeed, TellsTheDirectoriesTheCompareGoesDownIntoInTheFilesOrder) {
    // The shaded blank keeps the name one word in the master file; the hint must hold a plain
    // blank, "MY DIR".
    const std::string shaded = std::string("MY") + kShade + "DIR";
    // DEEP lies inside SUB, so its hint needs the path "SUB\DEEP", and F.TXT after DEEP's end
    // marker is back in SUB and gives no hint. LAST is left open: each case closes it, or goes
    // wrong after it, in its own way.
    const std::string nested = "!SUBTREE!\n" + dots() + dir_entry("SUB") + dots() + dir_entry("DEEP") + dots() +
                               end_of("C:\\T\\SUB\\DEEP\\") + entry("F.TXT", 1, 10190, 120000, 0x20) +
                               end_of("C:\\T\\SUB\\") + "// a comment\n" + dir_entry(shaded) + dots() +
                               end_of("C:\\T\\" + shaded + "\\") + dir_entry("LAST") + dots();
    struct Case {
        std::string text;
        std::vector<std::string> hinted;
    } cases[] = {
        {nested + end_of("C:\\T\\LAST\\") + end_of("C:\\T\\"), {"SUB", "SUB\\DEEP", "MY DIR", "LAST"}},
        // A value where a name's mode should be: the hints end there.
        {nested + "BAD 0 10190 120000\n" + dir_entry("AFTER") + end_of("C:\\T\\"),
         {"SUB", "SUB\\DEEP", "MY DIR", "LAST"}},
        // Past the search path's own marker, nothing is a directory of the walk.
        {"!SUBTREE!\n" + dir_entry("ONE") + end_of("C:\\T\\ONE\\") + end_of("C:\\T\\") + dir_entry("TWO"), {"ONE"}},
        // Without the subtree option, nothing nests.
        {"!NOTREE!\n" + dir_entry("ONE") + end_of("C:\\T\\"), {}},
    };
    // Only KEEP.TXT is added below C:\T, so none of the hinted directories exists there: the hints
    // can come from the master file alone.
    for (const Case& c : cases) {
        CompareRun r;
        r.rs.asked.feed_settings = feed(Mode::Thread, 8, 2);
        r.p.add_file("C:\\T\\KEEP.TXT", "k");
        r.p.add_file("D:\\M.MST", c.text);
        r.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
        std::vector<std::string> hinted;
        for (const auto& batch : r.p.hint_batches) {
            EXPECT_FALSE(batch.empty());
            // The batches are joined in the order of the calls. How the names are shared out among
            // batches is left open, but their order across batches is not.
            hinted.insert(hinted.end(), batch.begin(), batch.end());
        }
        EXPECT_EQ(hinted, c.hinted) << c.text;
        // The hints are relative to the root, which is handed over apart from them. In the case
        // without the subtree option it stays empty, along with the list.
        EXPECT_EQ(r.p.hinted_below, c.text.starts_with("!SUBTREE") ? "C:\\T\\" : "") << c.text;
        // At five tokens an entry, the five named entries of the nested text take 25 tokens, more
        // than three blocks of 8, so the four hints cannot all come from one block.
        if (c.hinted.size() == 4) {
            EXPECT_GT(r.p.hint_batches.size(), 1u) << "one call a block";
        }
    }
}

// The numbers of a word read alike by the rules and by the scanner, which
// tells most words in one pass.
TEST(MasterFeed, NumbersAreReadAsTheFieldsTakeThem) {
    using namespace std::string_view_literals;
    // A word may be a decimal, a hexadecimal mode, both or neither, and the two answers are
    // independent. "2" is both; "12ab" is only a mode, 0x12ab; "10000" is only a decimal, because
    // 0x10000 is one more than 16 bits hold. Leading zeros do not count towards that limit. Where
    // a flag is false, the number next to it is a filler and is not compared.
    struct Case {
        std::string_view text;
        bool decimal_ok;
        int64_t decimal;
        bool mode_ok;
        uint16_t mode;
    } cases[] = {
        {"0", true, 0, true, 0},
        {"+5", true, 5, false, 0},
        {"-2147483648", true, INT32_MIN, false, 0},
        {"9223372036854775807", true, INT64_MAX, false, 0},
        {"-9223372036854775808", true, INT64_MIN, false, 0},
        {"9223372036854775808", false, 0, false, 0},
        {"99999999999999999999", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"12x", false, 0, false, 0},
        {"0x", false, 0, false, 0},
        {"0x10", false, 0, true, 0x10},
        {"0X0x1f", false, 0, true, 0x1f},
        {"0x0xg", false, 0, false, 0},
        {"ffff", false, 0, true, 0xffff},
        {"10000", true, 10000, false, 0},
        {"0x-1", false, 0, false, 0},
        {"0000000000000000ffff", false, 0, true, 0xffff},
        // A NUL byte ends a value, as it ends a C string.
        {"0000\0"
         "00"sv,
         true, 0, true, 0},
        {"2\0"
         "0"sv,
         true, 2, true, 2},
        {"0x\0"
         "1"sv,
         false, 0, false, 0},
        {"\0"
         "5"sv,
         false, 0, false, 0},
        {"12ab", false, 0, true, 0x12ab},
        {"AbC", false, 0, true, 0xabc},
        {"00010000", true, 10000, false, 0},
        {"000000000000000001", true, 1, true, 1},
        {"123456789012345678", true, 123456789012345678, false, 0},
        {"1234567890123456789", true, 1234567890123456789, false, 0},
        {"5+", false, 0, false, 0},
        {"7-", false, 0, false, 0},
        {"1x2", false, 0, false, 0},
        {"12g\0"
         "1"sv,
         false, 0, false, 0},
        {"NAME.TXT", false, 0, false, 0},
        {"fe\xb0"
         "d",
         false, 0, false, 0},
    };
    // Each word goes first through parse_decimal and parse_mode, then through a scanner, and both
    // ways are held to the same row of the table.
    for (const Case& c : cases) {
        int64_t d = 0;
        uint16_t m = 0;
        EXPECT_EQ(parse_decimal(c.text, d), c.decimal_ok) << c.text;
        if (c.decimal_ok) {
            EXPECT_EQ(d, c.decimal) << c.text;
        }
        const bool mode_ok = parse_mode(c.text, m);
        EXPECT_EQ(mode_ok, c.mode_ok) << c.text;
        if (c.mode_ok) {
            EXPECT_EQ(m, c.mode) << c.text;
        }
        // The view is copied with its length, so a NUL byte inside the word reaches the scanner
        // instead of cutting the text short.
        TextStream stream(std::make_unique<Bytes>(std::string(c.text) + "\n"), OpenMode::Read);
        MasterScanner scanner(stream);
        MasterToken t;
        // The limit of 1000 is far above the longest word here, so length plays no part in the
        // result.
        ASSERT_TRUE(scanner.next(t, 1000)) << c.text;
        // The text keeps what follows a NUL byte even though the numbers stop at it: "2", NUL, "0"
        // reads as 2, yet the token's text is all three characters.
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.decimal_ok, c.decimal_ok) << c.text;
        if (c.decimal_ok) {
            EXPECT_EQ(t.decimal, c.decimal) << c.text;
        }
        EXPECT_EQ(t.mode_ok, c.mode_ok) << c.text;
        if (c.mode_ok) {
            EXPECT_EQ(t.mode, c.mode) << c.text;
        }
    }
}

// The in-thread run is the yardstick: the table says nothing of what a damaged file should give,
// only that both ways give the same. Several rows sit on the edge of 32 bits, as -2147483648
// beside -2147483649 and 2147483647 beside 2147483648, where a number carried in a narrower form
// would show.
TEST(MasterFeed, SampleAndDamagedMastersRunAsOnTheComparesThread) {
    const std::string good = sample_master();
    const std::string long_rest = std::string(5000, 'r');
    const std::string masters[] = {
        good,
        good + "// a comment after the root marker\n\n",
        good + entry("AFTER.TXT", 1, 10190, 120000, 0x20),
        good + "DIRECTORYEND\n",
        "!SUBTREE!\n" + dots() + entry("A.TXT", 1, 10190, 120000, 0x20) + "B.TXT 12x 10190 120000 20\n" +
            end_of("C:\\T\\"),
        "!SUBTREE!\n" + dots() + "A.TXT -2147483648 10190 120000 0x20\nB.TXT -2147483649 10190 120000 20\n",
        "!SUBTREE!\n" + dots() + "A.TXT +5 2147483647 -2147483648 0X0x1F\nB.TXT 1 2147483648 0 20\n",
        "!SUBTREE!\n" + dots() + "A.TXT 1 2 3 0x\n",
        "!SUBTREE!\n" + dots() + std::string(300, 'N') + " 1 2 3 20\n",
        "!SUBTREE!\n" + dots() + "//" + std::string(70000, 'c') + "\n" + entry("KEEP.TXT", 1, 10190, 120000, 0x20) +
            "directoryend " + long_rest + "\n",
        "!SUBTREE!\n" + dots() + "DIRECTORYEND // End of C:\\T\\ Marker " + long_rest,
        "!SUBTREE!\n" + dots() + "A.TXT 1 2 3\n",
        "!SUBTREE!\n" + dots() + "A.TXT 1 2 3 20 extra 4 5 6 7\n" + end_of("C:\\T\\"),
        "!SUBTREE!\n" + dots() + entry("KEEP.TXT", 1, 10190, 120000, 0x20) + "\x1a" + end_of("C:\\T\\"),
        "!SUBTREE!\r\r\n\t" + dots() + "\v\fKEEP.TXT 1\r10190 120000\n20" + end_of("C:\\T\\"),
        "!SUBTREE!\n",
        "",
    };
    // Failures name the master by its place in the table, since some of the texts run to thousands
    // of characters.
    int index = 0;
    for (const std::string& m : masters) {
        const std::string text = crlf(m);
        const Outcome want = in_thread(text);
        // One token a block puts a boundary after every token, four splits the five tokens of an
        // entry, and 16384 is room for any of these files in a single block.
        for (size_t block : {size_t{1}, size_t{4}, size_t{16384}})
            EXPECT_EQ(threaded(text, block), want) << "master " << index << ", blocks of " << block;
        ++index;
    }
    // The sample runs as a whole master file does, with the OS/2 form too.
    const Outcome whole = in_thread(crlf(good));
    // Guards against a test that passes because both ways fail alike: the undamaged sample has to
    // get through, with status 2 for the differences found, not 1 for an error.
    EXPECT_EQ(whole.status, 2);
    EXPECT_TRUE(whole.whole);
    EXPECT_EQ(whole.root, "C:\\T\\");
    EXPECT_EQ(threaded(crlf(good), 3, os2_traits()), in_thread(crlf(good), os2_traits()));
}

TEST(MasterFeed, AMasterCutShortEndsWhereItWasCutInABlockOrAtItsBoundary) {
    // Five tokens to an entry: blocks of 5 end at the entries' ends, blocks of
    // 3 within them.
    const std::string full = crlf(sample_master());
    // Both ends are included: cut 0 gives an empty file and the last cut the whole one. The text
    // already has its CR LF pairs, so some cuts fall between the two characters.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        const std::string text = full.substr(0, cut);
        const Outcome want = in_thread(text);
        EXPECT_EQ(threaded(text, 5), want) << cut;
        EXPECT_EQ(threaded(text, 3), want) << cut;
    }
    // Cut after the fourth file of SUB: the listing ends there, all of it missing.
    const std::string cut = crlf("!SUBTREE!\n" + dots() + dir_entry("SUB") + dots() +
                                 entry("F0.TXT", 0, 10190, 120000, 0x20) + entry("F1.TXT", 1, 10190, 120000, 0x20) +
                                 entry("F2.TXT", 2, 10190, 120000, 0x20) + entry("F3.TXT", 3, 10190, 120000, 0x20));
    const Outcome o = threaded(cut, 5);
    // Running out of file between two entries is not a structure error, so the status is 2 and the
    // missing files are reported; only the whole flag tells that the end marker was not there.
    EXPECT_EQ(o.status, 2);
    EXPECT_FALSE(o.whole);
    EXPECT_EQ(o.missing, 5);  // SUB and its four files
}

TEST(MasterFeed, AStructureErrorInALateBlockEndsTheRunWhereTheCompareReachesIt) {
    // The mode 0x1FFFF of the last entry does not fit 16 bits. Forty entries of five tokens come
    // before it, so with two blocks of 5 the feed can reach it only after the compare has used up
    // most of the list.
    std::string m = "!SUBTREE!\n" + dots();
    for (int i = 0; i < 40; ++i) m += entry(numbered(i), i, 10190, 120000, 0x20);
    m += "BAD.TXT 1 10190 120000 0x1FFFF\n" + end_of("C:\\T\\");
    const Outcome o = threaded(crlf(m), 5);
    EXPECT_EQ(o.status, 1);
    // The error shows once, and the two counts below prove that it waited its turn: everything
    // ahead of the damaged entry was dealt with first.
    EXPECT_EQ(o.failures, std::vector<std::string>{"ERROR - Master file structure error."});
    EXPECT_EQ(o.items, 40);  // the forty files before it
    EXPECT_EQ(o.missing, 40);
    EXPECT_EQ(o, in_thread(crlf(m)));
}

TEST(MasterFeed, AnErrorAheadOfAnEarlierOneNeverShows) {
    // The report's disk fills while the files before the damage are listed
    // missing: the run ends there, the damaged entry never reached.
    std::string m = "!SUBTREE!\n" + dots();
    for (int i = 0; i < 40; ++i) m += entry(numbered(i), i, 10190, 120000, 0x20);
    m += "BAD.TXT x 1 2 3\n";
    // Both modes are held to the same fixed expectations here, so this test does not lean on one
    // mode to judge the other.
    for (Mode mode : {Mode::InThread, Mode::Thread}) {
        CompareRun r;
        r.rs.asked.feed_settings = feed(mode, 1, 2);
        r.p.add_file("C:\\T\\KEEP.TXT", "k");
        r.master(m);
        // Lets the report start and then fail among the missing files, before all forty are
        // listed.
        r.p.fail_writes_after = 1500;
        EXPECT_EQ(r.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 1);
        EXPECT_EQ(r.p.failures, std::vector<std::string>{"ERROR - Unable to write output file."});
        // Proves that the run stopped inside the list. With all forty counted, the damaged entry
        // could have been the next thing read and the test would show nothing.
        EXPECT_LT(r.rs.counts.missing, 40);
        EXPECT_FALSE(r.rs.held.master_reader);
    }
}

TEST(MasterFeed, TheFunctionsOfTheListingTakeTheSameTokensFromEitherReader) {
    // Each script letter one call: n next_listing_entry, v read_entry_values,
    // s skip_line, e check_master_end; what each gives, or the error.
    struct Case {
        // The texts aim at the edges of narrow fields. 4294967297 is 2^32 + 1 and would come out
        // as 1 if cut to 32 bits; 65535 is the most that 16 bits hold, so there are runs of 65534,
        // 65535, 65536 and 131072 line feeds.
        std::string text;
        const char* script;
    } cases[] = {
        // Numbers beyond 32 bits, and runs of line feeds beyond 16, as the
        // feed's blocks carry them apart from the rest.
        {"A 5000000000 2 3 20\nB 2147483648 4294967297 -2147483648 10\nC 2147483647 1 1 1\n", "nnn"},
        {"A -2147483649 2 3 20\n", "n"},
        {"A 9223372036854775807 2 3 20\nB 1 99999999999 3 20\n", "nn"},
        {"A 1 2 3 20" + std::string(65536, '\n') + "B 4 5 6 10" + std::string(131072, '\n') + "C 1 1 1 1\n", "nsnsn"},
        {"A 1 2 3 20" + std::string(65535, '\n') + "B 4 5 6 10" + std::string(65534, '\n') + "C 1 1 1 1\n", "nssnsn"},
        {"A 1 2 3 20\n" + std::string(65536, '\n') + "DIRECTORYEND rest of it\n", "nsn"},
        {"A 1 2 3 20 x y\nB 4 5 6 10\n", "nsn"},
        {"A 1 2 3 20\n\n\nB 4 5 6 10\n", "nssn"},
        {"A 1 2 3 20 // c\nB 4 5 6 10\nC 1 1 1 1\n", "nsn"},
        {"A 1 2 3 20 DIRECTORYEND rest\nB 4 5 6 10\n", "nsn"},
        {"A 1 2 3 20\n7 8 9 10\nDIRECTORYEND // End of C:\\ Marker\n", "nvne"},
        {"s s s\n// c\n  A 1 2 3 20\n", "sssn"},
        {"DIRECTORYEND\n// one\n// two\nX\n", "ne"},
        {"DIRECTORYEND\n// one\n\n// two\n", "ne"},
    };
    for (const Case& c : cases) {
        // Index 0 is the in-thread run, index 1 the threaded one; each writes down its steps as
        // text.
        std::string results[2];
        for (int threaded_run : {0, 1}) {
            FakePlatform p(dos_traits());
            p.add_drive('D');
            // The cases leave the header out; it is put in front here because read_master_header
            // takes it off before the script starts.
            p.add_file("D:\\M.MST", crlf("!SUBTREE!\n" + c.text));
            RunState rs;
            rs.platform = &p;
            rs.asked.form = &p.traits();
            rs.asked.feed_settings = feed(threaded_run ? Mode::Thread : Mode::InThread, 1, 2);
            rs.held.master_fp = p.open_text("D:\\M.MST", OpenMode::Read);
            std::string& out = results[threaded_run];
            try {
                // The order matters: the header is read first, so that the feed starts with the
                // tokens of the listing.
                read_master_header(rs.asked, rs.held);
                start_master_feed(*rs.platform, rs.asked, rs.held);
                for (const char* op = c.script; *op; ++op) {
                    std::string name, rest;
                    MasterEntry e;
                    bool at_marker = false;
                    // Takes whatever e holds at the time of the call, every value widened to 64
                    // bits. The entry "A 1 2 3 20" is written as "A:1,2,3,32," since its mode 20
                    // is hexadecimal.
                    auto values = [&] {
                        for (int64_t v : {e.size, int64_t{e.date}, int64_t{e.time}, int64_t{e.mode}}) {
                            out += std::to_string(v);
                            out += ',';
                        }
                    };
                    if (*op == 'n') {
                        // False has two meanings, told apart by at_marker: an end marker, whose
                        // line rest is then in `rest`, or the end of the file.
                        if (next_listing_entry(rs.asked, rs.held, name, e, at_marker, &rest)) {
                            out += name;
                            out += ':';
                            values();
                        } else if (at_marker) {
                            out += "marker[";
                            out += rest;
                            out += ']';
                        } else {
                            out += "end";
                        }
                    } else if (*op == 'v') {
                        e = read_entry_values(rs.asked, rs.held);
                        out += "values:";
                        values();
                    } else if (*op == 's') {
                        skip_line(rs.asked, rs.held);
                        out += "skip";
                    } else {
                        check_master_end(rs.asked, rs.held);
                        out += "ended";
                    }
                    out += " ";
                }
            } catch (const RunEnd& end) {
                // The error joins the steps already written, so the two runs must fail at the same
                // step and with the same status.
                out += "error ";
                out += std::to_string(end.status);
            }
            // Reached after an error too. The reader goes while the platform and the run state it
            // was started with are still there.
            rs.held.master_reader.reset();
        }
        // The first 80 characters are enough to tell the case; some texts hold over a hundred
        // thousand line feeds.
        EXPECT_EQ(results[1], results[0]) << c.text.substr(0, 80);
    }
}

TEST(MasterFeed, ABreakWhileTheFeedWaitsForRoomEndsTheRunAsToday) {
    // Two hundred entries are a thousand tokens against room for two, so the feed is bound to fill
    // up long before the file ends.
    std::string m = "!SUBTREE!\n" + dots();
    for (int i = 0; i < 200; ++i) m += entry(numbered(i), i, 10190, 120000, 0x20);
    m += end_of("C:\\T\\");
    CompareRun r;
    r.rs.asked.feed_settings = feed(Mode::Thread, 1, 2);
    r.p.add_file("C:\\T\\KEEP.TXT", "k");
    r.master(m);
    bool waited = false;
    r.p.on_call = [&](long) {
        // Does nothing until the feed is running, and nothing again once the break is sent. The
        // compare stands still in the loop below and takes no tokens, which is what lets the feed
        // fill its blocks.
        if (waited || !r.rs.held.master_reader || !r.rs.held.master_reader->feeding()) return;
        // Blocks of one token, two of them: the feed soon has no room left.
        while (!r.rs.held.master_reader->feed_waits_for_room()) std::this_thread::yield();
        // Set before the break is sent, so that any later call returns at once instead of waiting
        // for a feed that may be gone.
        waited = true;
        r.p.send_break();
    };
    EXPECT_EQ(r.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 1);
    // Without this the test could pass on a break that was not sent while the feed was waiting.
    EXPECT_TRUE(waited);
    EXPECT_EQ(r.p.failures, std::vector<std::string>{"INTERRUPT - Program aborted."});
    EXPECT_FALSE(r.rs.held.master_reader);
    // The interrupted run must leave no file behind on E:.
    EXPECT_TRUE(r.p.find("E:\\")->children.empty());
}

TEST(MasterFeed, ABreakAtAnyCallOfAThreadedCompareEndsTheRunInOrder) {
    const std::string m = sample_master();
    // A first run without a break counts the platform calls; the loop then repeats the run with
    // the break at call 1, 2 and so on up to that count.
    long calls = 0;
    {
        CompareRun r;
        r.rs.asked.feed_settings = feed(Mode::Thread, 2, 2);
        r.p.add_file("C:\\T\\KEEP.TXT", "k");
        r.master(m);
        // An assertion that stops the test, since a count from a failed run would make the loop
        // cover too little.
        ASSERT_EQ(r.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "/N"}), 2);
        calls = r.p.calls;
    }
    for (long k = 1; k <= calls; ++k) {
        CompareRun r;
        r.rs.asked.feed_settings = feed(Mode::Thread, 2, 2);
        r.p.add_file("C:\\T\\KEEP.TXT", "k");
        r.master(m);
        r.p.break_at_call = k;
        const int status = r.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "/N"});
        // Either status will do: 1 when the break ends the run, 2 when the run still comes to its
        // normal end. What must hold at each k is that no reader and no file on E: is left.
        EXPECT_TRUE(status == 1 || status == 2) << k;
        EXPECT_FALSE(r.rs.held.master_reader) << k;
        EXPECT_TRUE(r.p.find("E:\\")->children.empty()) << k;
    }
}

}  // namespace
}  // namespace travo::test
