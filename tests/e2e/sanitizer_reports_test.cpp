// In a sanitizer build, a report in a program a test starts fails that test
// whatever status it accepts: shown with a probe that has each kind of fault
// the build's sanitizers find, run as the test and, as root, as a user who
// is not, whose reports must still reach the test's directory.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_as.h"
#include "support/temp_dir.h"

#ifdef TRAVO_SANITIZER_STATUS
namespace travo::test {
namespace {

struct Fault {
    const char* arg;
    const char* report;  // in the report the test must fail with
};

std::vector<Fault> faults() {
#if defined(__SANITIZE_THREAD__)
    return {{"race", "data race"}};
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return {{"race", "data race"}};
#endif
#endif
    return {{"read-past-end", "heap-buffer-overflow"},
            {"overflow", "signed integer overflow"},
            {"leak", "detected memory leaks"}};
}

// The failures a run of the probe adds to the test, caught, and its result.
struct Caught {
    ExeResult result;
    std::vector<std::string> failures;
};

Caught run_probe(const std::string& exe, const std::string& arg, const ExeRunner& runner) {
    TempDir scratch;
    testing::TestPartResultArray failures;
    Caught caught;
    {
        testing::ScopedFakeTestPartResultReporter catcher(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        caught.result = run_exe(exe, {arg}, {}, "/", scratch.path(), ExeLimits{}, runner);
    }
    for (int i = 0; i < failures.size(); ++i) caught.failures.push_back(failures.GetTestPartResult(i).message());
    EXPECT_FALSE(scratch.exists(".sanitizer")) << "the reports' directory is left behind";
    return caught;
}

void expect_caught(const Caught& c, const Fault& f, const std::string& who) {
    EXPECT_EQ(c.result.status, kSanitizerStatus) << who << " " << f.arg << "\n" << c.result.err;
    ASSERT_EQ(c.failures.size(), 1u) << who << " " << f.arg << "\n" << c.result.err;
    EXPECT_NE(c.failures[0].find(f.report), std::string::npos) << who << " " << f.arg << "\n" << c.failures[0];
}

TEST(SanitizerReports, EachFaultInAStartedProgramFailsTheTest) {
    for (const Fault& f : faults()) expect_caught(run_probe(TRAVO_SANITIZER_PROBE, f.arg, {}), f, "as the test");
    Caught clean = run_probe(TRAVO_SANITIZER_PROBE, "nothing", {});
    EXPECT_EQ(clean.result.status, 0) << clean.result.err;
    EXPECT_TRUE(clean.failures.empty()) << clean.failures.front();
}

TEST(SanitizerReports, AUserWhoIsNotRootReportsToo) {
    if (geteuid() != 0) return;  // the test's own user: the case above
    std::optional<Unprivileged> nobody = unprivileged_user(TRAVO_SANITIZER_PROBE);
    ASSERT_TRUE(nobody);
    ExeRunner as;
    as.user = std::make_pair(nobody->user.uid, nobody->user.gid);
    for (const Fault& f : faults()) expect_caught(run_probe(nobody->exe, f.arg, as), f, "as a user");
}

}  // namespace
}  // namespace travo::test
#endif
