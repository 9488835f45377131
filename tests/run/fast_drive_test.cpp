// The fast drive: the one given, the first labelled as one, or C.
#include <gtest/gtest.h>

#include "support/compare_fixture.h"

namespace travo::test {
namespace {

TEST(FastDrive, GivenFoundByLabelOrC) {
    struct Case {
        std::vector<std::string> drives;  // letter and label
        const char* argument;
        char chosen;
        int status;
    } cases[] = {
        {{"E", "", "F", "MY RAMKO DISK"}, "", 'F', 0},
        {{"E", "ramko"}, "", 'C', 0},
        {{"E", "RAMKO", "F", "RAMKO"}, "f", 'F', 0},
        {{}, "q", 'q', 1},  // the raw argument stays: the run ends before it is chosen
    };
    for (const Case& k : cases) {
        FakePlatform p(dos_traits());
        p.add_drive('D');
        for (size_t i = 0; i + 1 < k.drives.size(); i += 2)
            p.add_drive(k.drives[i][0], k.drives[i + 1].empty() ? std::nullopt : std::optional(k.drives[i + 1]));
        p.add_file("C:\\T\\A.TXT", "a");
        p.add_file("D:\\M.MST",
                   crlf("!NOTREE!\n" + dots() + entry("A.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\")));
        RunState rs;
        std::vector<std::string> args{"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"};
        if (*k.argument) args.push_back(k.argument);
        EXPECT_EQ(run_travo(p, rs, args), k.status) << k.argument;
        EXPECT_EQ(rs.asked.fast_drive, k.chosen) << k.argument;
        if (k.status == 1) {
            EXPECT_EQ(slot_text(p, 6, 11, 27), "ERROR - Invalid fast drive.");
        }
        EXPECT_EQ(p.current_drive(), 2);  // the start drive again at the end
    }
}

}  // namespace
}  // namespace travo::test
