// What a form's traits decide in the core: names paired only as spelt where
// the form keeps case, patterns matched by the form's own matcher on the
// names as spelt, and the form line that keeps each form to its own master
// files.
#include <gtest/gtest.h>

#include <cstring>

#include "support/compare_fixture.h"

namespace travo::test {
namespace {


struct Tree : CompareRun {
    explicit Tree(const FormTraits& t) : CompareRun(t) {
        p.add_dir("C:\\T");
        p.add_file("C:\\T\\README", "123");
        p.add_file("C:\\T\\Readme", "12345");
        p.add_file("C:\\T\\ab", "x");
    }
};

TEST(FormRules, AFormThatKeepsCasePairsEachNameOnlyWithItsOwnSpelling) {
    for (const FormTraits* form : {&os2_traits(), &keeps_case()}) {
        Tree t(*form);
        ASSERT_EQ(t.run({"/MX", "C:\\T", "D:\\M.MST"}), 3);
        // The tree loses README; Readme stays as it was.
        std::erase_if(t.p.find("C:\\T")->children, [](const auto& c) { return c->name == "README"; });
        t.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
        EXPECT_EQ(t.rs.counts.missing, 1u) << form->tag;
        // Folding case, README claims Readme and finds it changed, and
        // Readme, still there, is the one reported missing.
        const bool keeps = form == &keeps_case();
        EXPECT_EQ(t.rs.counts.miscompares, keeps ? 0u : 1u) << t.body();
        EXPECT_NE(
            t.body().find(keeps ? "Missing File :         C:\\T\\README\n" : "Missing File :         C:\\T\\Readme\n"),
            std::string::npos)
            << t.body();
    }
}

TEST(FormRules, PatternsAreTheFormsOwnAndSeeNamesAsSpelt) {
    Tree t(keeps_case());
    ASSERT_EQ(t.run({"/MX", "C:\\T", "D:\\M.MST", "/E", "a*", "Readme"}), 3);
    const std::string m = lf(t.p.content("D:\\M.MST"));
    // "a*" is no wildcard to this form, and "Readme" leaves README in.
    EXPECT_NE(m.find("\nab "), std::string::npos) << m;
    EXPECT_NE(m.find("\nREADME "), std::string::npos) << m;
    EXPECT_EQ(m.find("\nReadme "), std::string::npos) << m;
    EXPECT_NE(m.find("E==> a* Readme <=="), std::string::npos) << m;
}

TEST(FormRules, AMasterFileIsReadOnlyByTheFormItNames) {
    Tree own(keeps_case());
    ASSERT_EQ(own.run({"/MX", "C:\\T", "D:\\M.MST"}), 3);
    const std::string written = own.p.content("D:\\M.MST");
    EXPECT_EQ(lf(written).substr(0, 28), "!SUBTREE!\n//travo-form test\n");
    EXPECT_EQ(own.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 0);

    // Another form's file, and one of the system's format to this form.
    struct Case {
        const FormTraits* form;
        std::string master;
    } cases[] = {{&os2_traits(), written},
                 {&dos_traits(), written},
                 {&keeps_case(), crlf("!NOTREE!\n" + dots() + end_of("C:\\T\\"))},
                 {&keeps_case(), crlf("!NOTREE!\n//travo-form other\n" + dots() + end_of("C:\\T\\"))},
                 {&os2_traits(), crlf("!NOTREE!\n//travo-form\n" + dots() + end_of("C:\\T\\"))}};
    for (const Case& c : cases) {
        Tree t(*c.form);
        t.p.add_file("C:\\T\\extra.txt", "new");
        t.p.add_file("D:\\M.MST", c.master);
        EXPECT_EQ(t.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 1) << c.form->tag;
        EXPECT_EQ(t.p.failures, std::vector<std::string>{"ERROR - Master file of another build."});
        ASSERT_EQ(t.p.told.size(), 1u);
        EXPECT_NE(t.p.told[0].find("cannot be read here"), std::string::npos) << t.p.told[0];
        EXPECT_TRUE(t.p.removed.empty());
        for (const std::string& gone : t.p.deleted) EXPECT_EQ(gone.rfind("C:\\T\\", 0), std::string::npos) << gone;
        EXPECT_TRUE(t.p.find("C:\\T\\extra.txt"));
    }
}

}  // namespace
}  // namespace travo::test
