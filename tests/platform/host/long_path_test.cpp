// Host paths longer than one system call takes, reached a piece at a time:
// the calls mean what they would mean on a short path, links included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/host/long_path.h"
#include "support/deep_dir.h"
#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::DeepDir;
using test::TempDir;

TEST(LongPath, OpenStatAndUnlinkReachAFileBelowADirectoryDeeperThanACallTakes) {
    TempDir w;
    DeepDir deep(w.path(), std::string(250, 'd'), 3 * PATH_MAX);
    ASSERT_TRUE(deep.made());
    deep.write("f.txt", "text\n");
    ASSERT_EQ(symlinkat("f.txt", deep.fd(), "link"), 0);
    struct stat st;
    ASSERT_EQ(stat_path(deep / "link", st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 5);
    ASSERT_EQ(stat_path(deep / "link", st, false), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // O_NOFOLLOW holds for the last name, as on a short path.
    EXPECT_LT(open_path(deep / "link", O_RDONLY | O_NOFOLLOW | O_CLOEXEC), 0);
    EXPECT_EQ(errno, ELOOP);
    const int fd = open_path(deep / "f.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char buf[8] = {};
    EXPECT_EQ(read(fd, buf, sizeof buf), 5);
    close(fd);
    EXPECT_EQ(unlink_path(deep / "f.txt"), 0);
    EXPECT_NE(stat_path(deep / "f.txt", st), 0);
    EXPECT_EQ(errno, ENOENT);
    // A directory missing on the way is told as it is, not as a long name.
    const std::string missing = w / "gone" + deep.path().substr(w.path().size()) + "/f.txt";
    EXPECT_NE(stat_path(missing, st), 0);
    EXPECT_EQ(errno, ENOENT);
}

TEST(LongPath, TheCanonicalPathAndTheWorkingDirectoryAreFoundAtAnyLength) {
    TempDir w;
    const std::string name(250, 'd');
    DeepDir deep(w.path(), name, 3 * PATH_MAX);
    ASSERT_TRUE(deep.made());
    deep.write("sub/x", "x");
    ASSERT_EQ(symlinkat("sub", deep.fd(), "to sub"), 0);
    struct Case {
        std::string path;
        std::optional<std::string> canonical;
    };
    const Case cases[] = {
        {deep.path(), deep.path()},
        {deep / "to sub", deep / "sub"},
        {deep / "sub/../../" + name + "/sub/.", deep / "sub"},
        {deep / "sub/x", std::nullopt},    // no directory
        {deep / "nothing", std::nullopt},  // nothing there
        {w.path(), w.path()},              // short, by realpath
    };
    for (const Case& c : cases) EXPECT_EQ(canonical_dir(c.path), c.canonical) << c.path.size();

    const int before = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(fchdir(deep.fd()), 0);
    const std::optional<std::string> cwd = working_dir();
    ASSERT_EQ(fchdir(before), 0);
    close(before);
    EXPECT_EQ(cwd, deep.path());
}

}  // namespace
}  // namespace travo::host
