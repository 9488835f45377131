// Digests taken where a directory is read: a file that changes while it is
// read, or is no longer the one listed, gets none and says so; one that
// cannot be read says that instead.
#include "platform/host/digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_as.h"
#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

struct Dir {
    explicit Dir(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Dir() { close(fd); }
    int fd;
};

EntryProps digest_of(const TempDir& w, const char* name, DigestKind kind = DigestKind::Sha256) {
    Dir d(w.path());
    struct stat st {};
    EXPECT_EQ(fstatat(d.fd, name, &st, AT_SYMLINK_NOFOLLOW), 0);
    EntryProps p;
    digest_entry(d.fd, name, st, kind, p);
    return p;
}

TEST(Digest, KnownVectorsOfBothKinds) {
    TempDir w;
    w.write("abc", "abc");
    w.write("empty", "");
    EntryProps p = digest_of(w, "abc");
    ASSERT_EQ(p.digest_state, DigestState::Done);
    EXPECT_EQ(digest_hex(p), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    p = digest_of(w, "empty", DigestKind::Xxh128);
    ASSERT_EQ(p.digest_state, DigestState::Done);
    EXPECT_EQ(digest_hex(p), "99aa06d3014798d86001c324468d497f");
}

// What the hook does to the file after its first piece.
enum class Meddle { Grow, RewriteSameSizeTimePutBack };
Meddle g_meddle;
std::string g_path;

void meddle(int, uint64_t done) {
    if (done != 256 * 1024) return;
    struct stat st {};
    stat(g_path.c_str(), &st);
    const int fd = open(g_path.c_str(), O_WRONLY | (g_meddle == Meddle::Grow ? O_APPEND : 0));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "y", 1), 1);
    close(fd);
    if (g_meddle == Meddle::RewriteSameSizeTimePutBack) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        utimensat(AT_FDCWD, g_path.c_str(), times, 0);
    }
}

class ChangedWhileRead : public testing::TestWithParam<Meddle> {};

TEST_P(ChangedWhileRead, GetsNoDigestAndSaysSo) {
    TempDir w;
    w.write("f", std::string(3 * 256 * 1024, 'x'));
    g_meddle = GetParam();
    g_path = w / "f";
    set_digest_piece_hook(meddle);
    const EntryProps p = digest_of(w, "f");
    set_digest_piece_hook(nullptr);
    EXPECT_EQ(p.digest_state, DigestState::Changed);
    // Unhooked, the same file is read whole.
    EXPECT_EQ(digest_of(w, "f").digest_state, DigestState::Done);
}

INSTANTIATE_TEST_SUITE_P(Both, ChangedWhileRead, testing::Values(Meddle::Grow, Meddle::RewriteSameSizeTimePutBack),
                         [](const testing::TestParamInfo<Meddle>& i) {
                             return std::string(i.param == Meddle::Grow ? "Grows" : "RewrittenTimePutBack");
                         });

TEST(Digest, AnEntryNoLongerTheOneListedGetsNone) {
    TempDir w;
    w.write("f", "listed\n");
    Dir d(w.path());
    struct stat listed {};
    ASSERT_EQ(fstatat(d.fd, "f", &listed, AT_SYMLINK_NOFOLLOW), 0);
    // Another file in its place, then a FIFO, which is never opened to wait.
    for (int round = 0; round < 2; ++round) {
        unlink((w / "f").c_str());
        if (round == 0)
            w.write("f", "other\n");
        else
            ASSERT_EQ(mkfifo((w / "f").c_str(), 0644), 0);
        EntryProps p;
        digest_entry(d.fd, "f", listed, DigestKind::Sha256, p);
        EXPECT_EQ(p.digest_state, DigestState::Changed) << round;
    }
    unlink((w / "f").c_str());
    EntryProps gone;
    digest_entry(d.fd, "f", listed, DigestKind::Sha256, gone);
    EXPECT_EQ(gone.digest_state, DigestState::Changed);
}

TEST(Digest, AFileThatCannotBeReadIsToldApartFromAChangedOne) {
    TempDir w;
    w.write("f", "secret\n");
    ASSERT_EQ(chmod((w / "f").c_str(), 0), 0);
    ASSERT_EQ(chmod(w.path().c_str(), 0755), 0);
    auto unreadable = [&] {
        const EntryProps p = digest_of(w, "f");
        return p.digest_state == DigestState::Unreadable && p.unreadable_errno == EACCES;
    };
    // Root reads every file: the user who cannot is another.
    if (geteuid() == 0)
        EXPECT_TRUE(test::as_user(test::RunAs{65534, 65534}, unreadable));
    else
        EXPECT_TRUE(unreadable());
}

}  // namespace
}  // namespace travo::host
