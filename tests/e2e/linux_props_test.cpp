// What travo records of a Linux entry beyond its name, size and time, end
// to end: each property changed alone is found and named (text and JSON),
// and mtree -f finds it too on the same tree; digests are sha256sum's; a
// master file without the properties is still read on what it holds, one
// with damaged properties refused, and a faithful build refuses them all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "e2e/executables.h"
#include "support/json_records.h"
#include "support/run_as.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

// Installed by scripts/install-deps.sh for the test set: never skipped.
constexpr const char* kMtree = "/usr/bin/mtree";
constexpr const char* kAllChecks = "--check=type,mode,owner,group,size,time,link,content";

timespec mtime_of(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mtim;
}
void set_mtime(const std::string& path, timespec t) {
    timespec times[2] = {t, t};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The records of a JSON file: its lines but the run and the summary.
long records_in(const std::string& json) { return std::count(json.begin(), json.end(), '\n') - 2; }

// The JSON line of the record of `path`, "" when there is none.
std::string json_line_of(const std::string& json, const std::string& path) {
    std::istringstream in(json);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"path\":\"" + path + "\"") != std::string::npos) return line;
    return {};
}

class Props : public testing::Test {
protected:
    Props() {
        w.write("T/f", "hello\n");
        w.write("T/d/g", "inner\n");
        symlink("f", (w / "T/l").c_str());
        w.write("S/sentinel", "s\n");
        w.mkdir("m");
        w.mkdir("j");
        // Owned by the user who runs travo, and reachable by it.
        chmod(w.path().c_str(), 0755);
    }
    ExeResult travo(const std::vector<std::string>& args) { return run_as(TRAVO_LINUX_EXE, args); }
    ExeResult run_as(const std::string& exe, const std::vector<std::string>& args) {
        RunLimits limits;
        limits.user = user;
        return run_exe_limited(user ? unprivileged_exe : exe, args, {}, w.path(), scratch.path(), limits);
    }
    void create(const std::vector<std::string>& extra = {"--checksum"}) {
        std::vector<std::string> args = {"create", "T", "-o", "m/T.mst"};
        args.insert(args.end(), extra.begin(), extra.end());
        ExeResult r = travo(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The compare's report and its JSON file, its status checked.
    std::pair<std::string, std::string> compare(int status, const std::vector<std::string>& extra = {kAllChecks}) {
        std::vector<std::string> args = {"compare", "T", "-m", "m/T.mst", "--json", "j/out.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        ExeResult r = travo(args);
        EXPECT_EQ(r.status, status) << r.err << r.out;
        int json_status = -1;
        read_json_records(w / "j/out.json", w.path(), scratch.path(), json_status);
        EXPECT_EQ(json_status, r.status);
        return {r.out, w.read("j/out.json")};
    }
    TempDir w, scratch;
    std::optional<RunAs> user;
    std::string unprivileged_exe;
};

struct Change {
    const char* label;
    const char* path;     // the entry changed, below T
    const char* differs;  // the JSON's list
    const char* report;   // a line of the report, "" for none checked
    const char* mtree;    // what mtree -f says of it
    std::function<void(const TempDir&)> apply;
};

class OneChange : public Props, public testing::WithParamInterface<Change> {};

TEST_P(OneChange, IsFoundAndNamedAsMtreeFindsIt) {
    ASSERT_EQ(access(kMtree, X_OK), 0) << "mtree is missing: scripts/install-deps.sh test installs it";
    const Change& c = GetParam();
    create();
    ExeResult listed = run_exe(kMtree, {"-c", "-K", "sha256digest", "-p", w / "T"}, {}, w.path(), scratch.path());
    ASSERT_EQ(listed.status, 0) << listed.err;
    w.write("m/T.mtree", listed.out);
    EXPECT_EQ(records_in(compare(0).second), 0);

    c.apply(w);
    const Inventory tree = take_inventory(w / "T"), sentinel = take_inventory(w / "S");
    auto [report, json] = compare(2);
    const std::string line = json_line_of(json, c.path);
    EXPECT_NE(line.find(std::string("\"differs\":[") + c.differs + "]"), std::string::npos) << json;
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    // Nothing else is reported, and nothing is touched.
    EXPECT_EQ(records_in(json), 1) << json;
    EXPECT_EQ(take_inventory(w / "T"), tree);
    EXPECT_EQ(take_inventory(w / "S"), sentinel);

    ExeResult mtree = run_exe(kMtree, {"-f", w / "m/T.mtree", "-p", w / "T"}, {}, w.path(), scratch.path());
    if (!*c.mtree) {
        // Finer than mtree looks: it keeps times to the microsecond.
        EXPECT_EQ(mtree.status, 0) << mtree.out;
        return;
    }
    EXPECT_EQ(mtree.status, 2) << mtree.out;
    EXPECT_NE(mtree.out.find(std::string(c.path) + ":"), std::string::npos) << mtree.out;
    EXPECT_NE(mtree.out.find(c.mtree), std::string::npos) << mtree.out;
}

const Change kChanges[] = {
    {"chmod", "f", "\"mode\"", "mismatched file mode=rw-r--r--/0644->rw-------/0600 'f'\n", "permissions",
     [](const TempDir& w) {
         const timespec t = mtime_of(w / "T/f");
         chmod((w / "T/f").c_str(), 0600);
         set_mtime(w / "T/f", t);
     }},
    {"setuid_and_sticky", "d", "\"mode\"", "mismatched dir mode=rwxr-xr-x/0755->rwxr-xr-t/1755 'd'\n", "permissions",
     [](const TempDir& w) { chmod((w / "T/d").c_str(), 01755); }},
    {"chown", "f", "\"owner\",\"group\"", " owner=root/0->4321 ", "user",
     [](const TempDir& w) { ASSERT_EQ(lchown((w / "T/f").c_str(), 4321, 4321), 0); }},
    {"touch_a_nanosecond", "f", "\"time\"", "mismatched file time=", "",
     [](const TempDir& w) {
         timespec t = mtime_of(w / "T/f");
         t.tv_nsec = t.tv_nsec % 1000 == 999 ? t.tv_nsec - 1 : t.tv_nsec + 1;
         set_mtime(w / "T/f", t);
     }},
    {"touch_a_microsecond", "f", "\"time\"", "mismatched file time=", "modification time",
     [](const TempDir& w) {
         timespec t = mtime_of(w / "T/f");
         t.tv_nsec = t.tv_nsec >= 999000000 ? t.tv_nsec - 1000 : t.tv_nsec + 1000;
         set_mtime(w / "T/f", t);
     }},
    {"link_retargeted", "l", "\"link\"", "mismatched file link=f->g 'l'\n", "link ref",
     [](const TempDir& w) {
         const timespec t = mtime_of(w / "T/l"), dir = mtime_of(w / "T");
         unlink((w / "T/l").c_str());
         symlink("g", (w / "T/l").c_str());
         set_mtime(w / "T/l", t);
         set_mtime(w / "T", dir);
     }},
    {"same_size_rewrite_time_put_back", "f", "\"content\"", "mismatched file content=sha256:", "sha256",
     [](const TempDir& w) {
         const timespec t = mtime_of(w / "T/f");
         w.write("T/f", "jello\n");
         set_mtime(w / "T/f", t);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, OneChange, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& i) { return std::string(i.param.label); });

// An unprivileged user's own tree: a change of owner or group by root is
// found by that user's compare as by root's.
TEST_F(Props, AnUnprivilegedUsersCompareFindsAChownAndAChgrp) {
    auto nobody = unprivileged_user(TRAVO_LINUX_EXE);
    ASSERT_TRUE(nobody);
    ASSERT_TRUE(hand_over(w.path(), nobody->user));
    user = nobody->user;
    unprivileged_exe = nobody->exe;
    create();
    ASSERT_EQ(lchown((w / "T/f").c_str(), 0, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(lchown((w / "T/d/g").c_str(), static_cast<uid_t>(-1), 0), 0);
    auto [report, json] = compare(2);
    EXPECT_NE(json_line_of(json, "f").find("\"differs\":[\"owner\"]"), std::string::npos) << json;
    EXPECT_NE(json_line_of(json, "d/g").find("\"differs\":[\"group\"]"), std::string::npos) << json;
    EXPECT_NE(report.find(" owner=nobody/65534->root/0 "), std::string::npos) << report;
}

std::string digest_token(const std::string& master, const std::string& name, const char* kind);

// A file the user cannot read gets no digest: the create says which, and
// ends incomplete; the file is recorded all the same, and a compare of
// content reports it as not what was recorded only once it has one.
TEST_F(Props, ACreateWithoutADigestItWasAskedForEndsIncomplete) {
    auto nobody = unprivileged_user(TRAVO_LINUX_EXE);
    ASSERT_TRUE(nobody);
    ASSERT_TRUE(hand_over(w.path(), nobody->user));
    user = nobody->user;
    unprivileged_exe = nobody->exe;
    ASSERT_EQ(chmod((w / "T/d/g").c_str(), 0), 0);
    ExeResult r = travo({"create", "T", "-o", "m/T.mst", "--checksum"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("travo: 'T/d/g': no digest: it could not be read; recorded without one\n"), std::string::npos)
        << r.err;
    const std::string m = w.read("m/T.mst");
    EXPECT_NE(m.find("\ng "), std::string::npos);
    EXPECT_EQ(digest_token(m, "g", "sha256"), "");
    EXPECT_EQ(digest_token(m, "f", "sha256").size(), 64u);
    EXPECT_EQ(records_in(compare(0).second), 0);
}

// ---- Digests -----------------------------------------------------------------

std::string digest_token(const std::string& master, const std::string& name, const char* kind) {
    std::istringstream in(master);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + " ", 0) == 0) {
            const size_t at = line.find(std::string(" ") + kind + "=");
            if (at == std::string::npos) return "";
            std::string token = line.substr(at + std::strlen(kind) + 2);
            return token.substr(0, token.find_first_of(" \r"));
        }
    return {};
}

TEST_F(Props, DigestsAreSha256sumsOnEmptyRandomPieceEdgeAndSparseFiles) {
    std::mt19937_64 random(20261224);
    const size_t piece = 256 * 1024;
    std::vector<std::pair<std::string, size_t>> files = {{"empty", 0},
                                                         {"one", 1},
                                                         {"odd", 1000},
                                                         {"piece_less", piece - 1},
                                                         {"piece", piece},
                                                         {"piece_more", piece + 1},
                                                         {"pieces", 12 * piece + 7}};
    for (auto& [name, size] : files) {
        std::string bytes(size, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        w.write("T/r/" + name, bytes);
    }
    // A sparse file of 4 GiB and one byte: a size past 32 bits.
    {
        const int fd = open((w / "T/r/sparse").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "x", 1, (int64_t{4} << 30)), 1);
        close(fd);
    }
    files.emplace_back("sparse", (size_t{4} << 30) + 1);
    create();
    const std::string master = w.read("m/T.mst");
    EXPECT_NE(master.find("\n//travo-digest sha256\r\n"), std::string::npos) << master.substr(0, 300);
    for (auto& [name, size] : files) {
        ExeResult sum = run_exe("/usr/bin/sha256sum", {w / ("T/r/" + name)}, {}, w.path(), scratch.path());
        ASSERT_EQ(sum.status, 0);
        EXPECT_EQ(digest_token(master, name, "sha256"), sum.out.substr(0, 64)) << name;
    }
    EXPECT_NE(master.find(" 4294967297 "), std::string::npos);
    // XXH3-128 of nothing, as xxhsum -H2 writes it.
    create({"--checksum=xxh128"});
    EXPECT_EQ(digest_token(w.read("m/T.mst"), "empty", "xxh128"), "99aa06d3014798d86001c324468d497f");
    EXPECT_EQ(records_in(compare(0, {"--check=content"}).second), 0);
}

// ---- Master files --------------------------------------------------------------

// Each entry's properties cut off its line, as a travo before them wrote it.
std::string without_props(std::string m) {
    for (size_t at; (at = m.find(" type=")) != std::string::npos;) m.erase(at, m.find('\n', at) - at);
    return m;
}

TEST_F(Props, AMasterFileWithoutPropertiesIsComparedOnWhatItHolds) {
    create({});
    w.write("m/T.mst", without_props(w.read("m/T.mst")));
    chmod((w / "T/f").c_str(), 0600);  // not recorded there: not seen
    EXPECT_EQ(records_in(compare(0, {}).second), 0);
    w.write("T/d/g", "inner, grown\n");
    auto [report, json] = compare(2, {});
    EXPECT_NE(json_line_of(json, "d/g").find("mismatched"), std::string::npos) << json;
    EXPECT_EQ(json.find("differs"), std::string::npos) << json;
}

// A tree taken on FAT keeps its times in two-second steps, and its master
// file says so: a time within the step recorded is no change.
TEST_F(Props, TimesCompareAtTheStepTheMasterFileGives) {
    set_mtime(w / "T/f", timespec{1000000000, 0});
    create({});
    std::string m = w.read("m/T.mst");
    const size_t origin = m.find("//travo-origin ");
    ASSERT_NE(origin, std::string::npos);
    m.insert(m.find('\n', origin) + 1, "//travo-time-step 2000000000\r\n");
    w.write("m/T.mst", m);
    set_mtime(w / "T/f", timespec{1000000001, 999999999});
    EXPECT_EQ(records_in(compare(0, {}).second), 0);
    set_mtime(w / "T/f", timespec{1000000002, 0});
    EXPECT_NE(json_line_of(compare(2, {}).second, "f").find("\"differs\":[\"time\"]"), std::string::npos);
    // A step that is no number of nanoseconds is damage.
    m.replace(m.find("2000000000\r\n"), 10, "two");
    w.write("m/T.mst", m);
    EXPECT_EQ(travo({"compare", "T", "-m", "m/T.mst", "-q"}).status, 1);
}

TEST_F(Props, ContentIsCheckedOnlyAgainstAMasterFileWithDigests) {
    create({});
    ExeResult r = travo({"compare", "T", "-m", "m/T.mst", "--check=content"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds no digests; make it with travo create --checksum"), std::string::npos) << r.err;
}

struct Damage {
    const char* label;
    const char* from;
    const char* to;
};

class DamagedProps : public Props, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedProps, AreAStructureErrorAndNothingIsRemoved) {
    create();
    std::string m = w.read("m/T.mst");
    const size_t at = m.find(GetParam().from);
    ASSERT_NE(at, std::string::npos) << m;
    m.replace(at, std::strlen(GetParam().from), GetParam().to);
    w.write("m/T.mst", m);
    w.write("T/extra", "x\n");
    const Inventory tree = take_inventory(w / "T");
    ExeResult r = travo({"compare", "T", "-m", "m/T.mst", "--remove-extras", "--force"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(take_inventory(w / "T"), tree);
}

const Damage kDamages[] = {
    {"unknown_key", " type=file", " colour=red type=file"},
    {"mode_not_octal", " mode=0644", " mode=0648"},
    {"mode_too_wide", " mode=0644", " mode=10644"},
    {"key_twice", " uid=", " gid=0 uid="},
    {"no_time", " time=", " xtime="},
    {"time_without_nanoseconds", " time=", " time=1."},
    {"link_on_a_file", " sha256=", " link=x sha256="},
    {"digest_cut", " sha256=", " sha256=ab"},
    {"no_type", " type=link", " "},
};

INSTANTIATE_TEST_SUITE_P(Table, DamagedProps, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& i) { return std::string(i.param.label); });

// A directory wide enough that the workers stat its entries together: each
// entry's properties, link and digest as one thread reads them, and a
// change past the first few thousand found by name.
TEST_F(Props, AWideDirectoryReadByAllWorkersRecordsWhatOneThreadRecords) {
    for (int i = 0; i < 3000; ++i) w.write("T/wide/f" + std::to_string(i), std::to_string(i));
    symlink("f2999", (w / "T/wide/zlink").c_str());
    chmod((w / "T/wide/f2500").c_str(), 0600);
    auto body = [](std::string m) { return m.erase(0, m.find('\n', m.find("//travo-origin"))); };
    std::string masters[2];
    for (int one = 0; one < 2; ++one) {
        ExeResult r = travo({"create", "T", "-o", "m/T.mst", "--checksum", "--threads", one ? "1" : "4"});
        ASSERT_EQ(r.status, 0) << r.err;
        masters[one] = body(w.read("m/T.mst"));
    }
    EXPECT_EQ(masters[0], masters[1]);
    EXPECT_NE(masters[0].find("\nf2500 "), std::string::npos);
    EXPECT_NE(masters[0].find(" mode=0600 "), std::string::npos);
    EXPECT_NE(masters[0].find(" link=f2999"), std::string::npos);
    chmod((w / "T/wide/f2700").c_str(), 0640);
    ExeResult r = travo({"compare", "T", "-m", "m/T.mst", "--threads", "4", "--check", "mode,content"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.out.find("\nmismatched file mode=rw-r--r--/0644->rw-r-----/0640 'wide/f2700'\n"), std::string::npos)
        << r.out;
}

TEST_F(Props, AFaithfulBuildRefusesAMasterFileWithProperties) {
    create();
    std::string m = w.read("m/T.mst");
    const std::string form = "//travo-form linux\r\n";
    ASSERT_NE(m.find(form), std::string::npos);
    m.erase(m.find(form), form.size());
    w.write("m/T.MST", m);
    w.mkdir("r");
    ExeResult r = run_exe(TRAVO_OS2_EXE, {"/SDTAB", "C:\\", "D:\\m\\T.MST", "D:\\OUT.TXT"},
                          {{"TRAVO_DRIVES", "C=" + (w / "T") + ";D=" + w.path() + ";R=" + (w / "r") + "|RAMKO"}},
                          w / "T", scratch.path());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, 2);
}

}  // namespace
}  // namespace travo::test
