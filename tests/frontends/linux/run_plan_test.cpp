// What travo makes of its paths before a run: the master file's name.
#include <gtest/gtest.h>

#include "frontends/linux/run_plan.h"

namespace travo::linux_cli {
namespace {

TEST(LinuxPlan, TheMasterFileIsNamedAfterTheDirectory) {
    EXPECT_EQ(tree_name("src", "/home/me/src"), "src");
    EXPECT_EQ(tree_name("a/src/", "/home/me/a/src"), "src");
    EXPECT_EQ(tree_name(".", "/home/me"), "me");
    EXPECT_EQ(tree_name("src/..", "/home/me"), "me");
    EXPECT_EQ(tree_name("link", "/elsewhere/target"), "link");
    EXPECT_EQ(tree_name("/", "/"), "");
}

}  // namespace
}  // namespace travo::linux_cli
