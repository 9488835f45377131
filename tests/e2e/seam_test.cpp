// travo end to end through its typed seam: options, paths and patterns
// with hostile names reach the core as values, the JSON stream holds only
// records, and what the core tells comes in travo's words.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/run_as.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

// Names that would be option letters, switches or drive paths had they
// gone through an argument vector of the system's own.
const char* const kHostile[] = {"/SDTAWBER", "-x", "/I", "C:\\x", "a b", "%41", "<==", "R"};

ExeResult travo(const TempDir& w, const TempDir& scratch, const std::vector<std::string>& args) {
    return run_exe(TRAVO_LINUX_EXE, args, {}, w.path(), scratch.path());
}

TEST(TravoSeam, HostileNamesAndPatternsAreTheirBytesAndJsonIsRecordsOnly) {
    TempDir w, scratch;
    for (const char* name : kHostile) {
        std::string n = name;
        for (char& c : n)
            if (c == '/') c = '_';  // a name holds no slash
        w.write("T/" + n, "kept\n");
    }
    w.write("T/drop.o", "o\n");
    w.write("S/keep.txt", "sentinel\n");
    // Patterns that look like switches and drive paths leave out only what they match.
    ExeResult made = travo(w, scratch, {"create", "T", "-o", "m.mst", "-e", "*.o", "-e", "<", "-x", "-x"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(age_master(w / "m.mst"));
    w.write("T/-x extra", "new\n");
    w.write("T/-i", "new\n");
    const Inventory before = take_inventory(w.path());

    ExeResult looked = travo(w, scratch, {"compare", "T", "-m", "m.mst", "--json", "-"});
    EXPECT_EQ(looked.status, 2) << looked.err;
    // Standard output is the JSON stream: no report's line among its records.
    size_t lines = 0, extras = 0;
    for (size_t at = 0; at < looked.out.size();) {
        size_t end = looked.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << looked.out;
        const std::string line = looked.out.substr(at, end - at);
        EXPECT_TRUE(line.size() > 1 && line.front() == '{' && line.back() == '}') << line;
        if (line.find("\"kind\":\"extra\"") != std::string::npos) ++extras;
        ++lines;
        at = end + 1;
    }
    EXPECT_GE(lines, 3u);
    EXPECT_EQ(extras, 2u) << looked.out;
    EXPECT_TRUE(diff_inventories(before, take_inventory(w.path())).empty());

    ExeResult removed = travo(w, scratch, {"compare", "T", "-m", "m.mst", "-q", "--remove-extras", "--threads", "2"});
    EXPECT_EQ(removed.status, 2) << removed.err;
    const InventoryDiff d = diff_inventories(before, take_inventory(w.path()));
    EXPECT_EQ(d.removed, (std::vector<std::string>{"T/-i", "T/-x extra"})) << d.text();
    EXPECT_TRUE(d.added.empty() && d.changed.size() <= 1) << d.text();  // T itself, its time
    EXPECT_EQ(take_inventory(w / "S").size(), 1u);
}

// What the core tells is in travo's words: its option, the user's paths.
TEST(TravoSeam, TheCoresLinesNameTravosOptionAndTheUsersPaths) {
    TempDir w, scratch;
    w.write("T/a", "a\n");
    ASSERT_EQ(travo(w, scratch, {"create", "T", "-o", "m.mst"}).status, 0);
    ASSERT_TRUE(age_master(w / "m.mst"));
    w.write("T/x 1", "1\n");
    w.write("T/x 2", "2\n");
    const Inventory before = take_inventory(w.path());
    ExeResult r = travo(w, scratch, {"compare", "T", "-m", "m.mst", "--remove-extras", "--max-remove", "1"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("travo: --remove-extras removed nothing: 2 extras would go, more than --max-remove 1\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("option R"), std::string::npos) << r.err;
    EXPECT_TRUE(diff_inventories(before, take_inventory(w.path())).empty());
    ExeResult broken = travo(w, scratch, {"compare", "T", "-m", "T/a"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "travo: 'T/a' is not a master file, or it is damaged\n");
}

// A path is named from the value the core gives, never found again in its
// line: a name that holds the line's own words is named whole.
TEST(TravoSeam, ANameThatHoldsTheLinesWordsIsNamedWhole) {
    TempDir w, scratch;
    auto nobody = unprivileged_user(TRAVO_LINUX_EXE);
    ASSERT_TRUE(nobody || geteuid() != 0);
    const std::string odd = "x cannot be read: y";
    w.write("T/" + odd + "/inside", "i\n");
    w.mkdir("m");
    chmod(w.path().c_str(), 0755);
    chmod((w / "m").c_str(), 0777);
    chmod((w / ("T/" + odd)).c_str(), 0);
    ExeRunner as;
    if (nobody) as.user = std::make_pair(nobody->user.uid, nobody->user.gid);
    ExeResult r = run_exe(nobody ? nobody->exe : std::string(TRAVO_LINUX_EXE), {"create", "T", "-o", "m/T.mst"}, {},
                          w.path(), scratch.path(), ExeLimits{}, as);
    chmod((w / ("T/" + odd)).c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "travo: directory 'T/" + odd + "' cannot be read: recorded, what it holds left out\n");
    EXPECT_EQ(w.read("T/" + odd + "/inside"), "i\n");
}

}  // namespace
}  // namespace travo::test
