#include <gtest/gtest.h>

#include <set>

#include "compare/compare.h"
#include "support/compare_fixture.h"
#include "support/removal_lines.h"

namespace travo::test {
namespace {

// What option R holds once the walk is done: the extras with all they hold,
// a contested directory, and the recorded directories that lead to them;
// never a listing wholly recorded.
void kept_paths(const FileNode* head, std::set<std::string>& out) {
    for (const FileNode* n = head->next; n; n = n->next) {
        out.insert(std::string(n->dir_path) + n->name);
        if (n->children) kept_paths(n->children, out);
    }
}

// Recorded: KEEP.TXT, A (with B holding F.TXT, and C), Z holding Z.TXT, a
// case pair Pd and pd; extra: C\NEW.TXT deep below A, the directory NEWDIR.
struct Held : CompareRun {
    Held() : CompareRun(os2_traits()) {
        p.add_file("C:\\T\\KEEP.TXT", "k");
        p.add_file("C:\\T\\A\\B\\F.TXT", "f");
        p.add_file("C:\\T\\A\\C\\NEW.TXT", "n");
        p.add_file("C:\\T\\Z\\Z.TXT", "z");
        p.add_file("C:\\T\\pd\\P.TXT", "p");
        p.add_file("C:\\T\\NEWDIR\\IN.TXT", "i");
        p.add_dir("C:\\T\\NEWDIR\\EMPTY");
        const std::string f1 = entry("KEEP.TXT", 1, 10190, 120000, 0x20);
        master("!SUBTREE!\n" + dots() + f1 + dir_entry("A") + dots() + dir_entry("B") + dots() +
               entry("F.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\A\\B\\") + dir_entry("C") + dots() +
               end_of("C:\\T\\A\\C\\") + end_of("C:\\T\\A\\") + dir_entry("Z") + dots() +
               entry("Z.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\Z\\") + dir_entry("Pd") + dots() +
               end_of("C:\\T\\Pd\\") + dir_entry("pd") + dots() + entry("P.TXT", 1, 10190, 120000, 0x20) +
               end_of("C:\\T\\pd\\") + end_of("C:\\T\\"));
    }
};

TEST(KeptForRemoval, OnlyTheExtrasAndTheWayToThemOutliveTheWalk) {
    for (long limit : {0L, 100L}) {
        Held h;
        h.p.force_removal = true;  // Pd is missing: more missing than the guard lets go
        h.p.max_remove = limit;
        EXPECT_EQ(h.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2) << h.report();
        ASSERT_NE(h.rs.held.tree_root, nullptr);
        std::set<std::string> held;
        kept_paths(h.rs.held.tree_root, held);
        // An extra directory is held whole, its dot entries too: they count for its removal.
        const std::set<std::string> want = {"C:\\T\\A",
                                            "C:\\T\\A\\C",
                                            "C:\\T\\A\\C\\NEW.TXT",
                                            "C:\\T\\NEWDIR",
                                            "C:\\T\\NEWDIR\\.",
                                            "C:\\T\\NEWDIR\\..",
                                            "C:\\T\\NEWDIR\\IN.TXT",
                                            "C:\\T\\NEWDIR\\EMPTY",
                                            "C:\\T\\NEWDIR\\EMPTY\\.",
                                            "C:\\T\\NEWDIR\\EMPTY\\..",
                                            "C:\\T\\pd"};
        EXPECT_EQ(held, want) << limit;
    }
}

// The preview names each entry as the removal then treats it, however
// little of the tree is held: the extras deep below recorded directories,
// an extra directory whole, the contested directory kept with what it holds.
TEST(KeptForRemoval, TheRemovalDoesWhatItsPreviewSaid) {
    Held dry, real;
    for (Held* h : {&dry, &real}) {
        h->p.force_removal = true;
        h->p.max_remove = h == &dry ? 0 : 100;
        EXPECT_EQ(h->run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    }
    const std::vector<std::string> said = removal_lines(dry.report()), done = removal_lines(real.report());
    EXPECT_EQ(said, done) << dry.report() << real.report();
    EXPECT_EQ(done, (std::vector<std::string>{
                        "Removed file C:\\T\\A\\C\\NEW.TXT", "Kept directory C:\\T\\pd (claimed by two spellings)",
                        "Removed file C:\\T\\NEWDIR\\IN.TXT", "Removed directory C:\\T\\NEWDIR\\EMPTY",
                        "Removed directory C:\\T\\NEWDIR"}))
        << real.report();
    for (const char* stays : {"C:\\T\\KEEP.TXT", "C:\\T\\A\\B\\F.TXT", "C:\\T\\Z\\Z.TXT", "C:\\T\\pd\\P.TXT"})
        EXPECT_NE(real.p.find(stays), nullptr) << stays;
    for (const char* gone : {"C:\\T\\A\\C\\NEW.TXT", "C:\\T\\NEWDIR"}) {
        EXPECT_EQ(real.p.find(gone), nullptr) << gone;
        EXPECT_NE(dry.p.find(gone), nullptr) << gone;
    }
}

}  // namespace
}  // namespace travo::test
