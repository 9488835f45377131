/*
 * Checks which names fit the 8.3 form, how wildcards match, which attribute bits a host file mode
 * yields, and how a local time packs into DOS date and time words. The first time test pins the
 * packing to worked values, and the last one uses it over the library's local time as the
 * yardstick for DosTimeCache. That last test changes TZ for the whole process and puts the old
 * setting back at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/host/dos_names.h"
#include "platform/host/dos_time.h"
#include "platform/platform.h"

namespace travo::host {
namespace {

TEST(DosNames, EightThreeForm) {
    for (const char* ok : {"A", "README.TXT", "ABCDEFGH.IJK", "X.Y", "résumé.tx", "A-B_C$.~1", "A B.C", "MY DIR",
                           " LEAD", "A.B C", "MEET 26.TXT"})
        EXPECT_TRUE(fits_8_3(ok)) << ok;
    // A blank may lead or stand inside a part but not end it, so " LEAD" fits and " .C" does not.
    for (const char* bad : {"", ".", "..", ".profile", "ABCDEFGHI", "A.BCDE", "A.B.C", "A ", "A .C", " .C", "A.C ",
                            "A+B", "A.", "X[1]", "a\tb"})
        EXPECT_FALSE(fits_8_3(bad)) << bad;
}

TEST(DosNames, FindPatterns) {
    EXPECT_TRUE(find_pattern_match("*.*", "NODOT"));
    EXPECT_TRUE(find_pattern_match("*", "a.b"));
    // The star runs across dots, taking "read.me" here, and case is ignored.
    EXPECT_TRUE(find_pattern_match("*.TXT", "read.me.txt"));
    EXPECT_TRUE(find_pattern_match("A?C", "abc"));
    EXPECT_FALSE(find_pattern_match("A?C", "ac"));
}

TEST(DosNames, AttributesFromTheHostFileType) {
    EXPECT_EQ(attributes_of(S_IFDIR | 0755, "src"), ATTR_DIRECTORY);
    EXPECT_EQ(attributes_of(S_IFREG | 0644, "a.c"), ATTR_ARCHIVE);
    EXPECT_EQ(attributes_of(S_IFREG | 0444, "a.c"), ATTR_ARCHIVE | ATTR_READONLY);
    EXPECT_EQ(attributes_of(S_IFREG | 0644, ".hidden"), ATTR_ARCHIVE | ATTR_HIDDEN);
    EXPECT_EQ(attributes_of(S_IFDIR | 0755, ".."), ATTR_DIRECTORY);
    EXPECT_EQ(attributes_of(S_IFLNK | 0777, "link"), ATTR_SYSTEM);
    EXPECT_EQ(attributes_of(S_IFIFO | 0644, "fifo"), ATTR_SYSTEM);
}

std::tm local(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

TEST(DosTime, PacksAndClampsToTheDosRange) {
    // Date holds the year minus 1980 in its top seven bits, so 1990 gives 10 and 2107 gives 127,
    // the last that fits; time holds half the seconds, so 6 gives 3. Times outside the range take
    // its nearest end.
    struct Case {
        std::tm t;
        uint16_t date, time;
    } cases[] = {
        {local(1990, 12, 25, 13, 45, 6), (10 << 9) | (12 << 5) | 25, (13 << 11) | (45 << 5) | 3},
        {local(2000, 1, 1, 0, 0, 1), (20 << 9) | (1 << 5) | 1, 0},  // odd seconds go down
        {local(2107, 12, 31, 23, 59, 59), (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
        {local(1979, 12, 31, 23, 59, 59), (0 << 9) | (1 << 5) | 1, 0},
        {local(2108, 1, 1, 0, 0, 0), (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Case& c : cases) {
        PackedTime p = pack_dos_time(c.t);
        EXPECT_EQ(p.date, c.date) << c.t.tm_year;
        EXPECT_EQ(p.time, c.time) << c.t.tm_year;
    }
}

// The packing without the library's lock gives what the library's local
// time gives, in zones with and without summer time, at half hours, across
// each change and at random times over the whole range and beyond.
TEST(DosTime, TheCachedLocalTimeIsTheLibrarys) {
    const char* zones[] = {"UTC0",
                           "XXX-3",
                           "CET-1CEST,M3.5.0,M10.5.0/3",
                           "EST5EDT,M3.2.0,M11.1.0",
                           "NZST-12NZDT,M9.5.0,M4.1.0/3",
                           "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                           "<-0330>3:30<-0230>,M3.2.0/2,M11.1.0/2"};
    const char* was = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards was only tells an
    // unset TZ from an empty one.
    const std::string saved = was ? was : "";
    std::mt19937_64 rng(7);
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        // Built after tzset, so nothing cached under one zone can answer for the next.
        DosTimeCache cache;
        std::vector<time_t> times;
        for (int i = 0; i < 20000; ++i) times.push_back(static_cast<time_t>(rng() % 5000000000ULL) - 100000000);
        // Every quarter hour over two years, summer time changes among them.
        for (time_t t = 1767225600; t < 1767225600 + 2 * 366 * 86400; t += 900) times.push_back(t);
        // Both sides of the epoch and of the starts of 1980 and 2108 in UTC, where clamping sets
        // in; other zones meet those limits some hours away.
        for (time_t t :
             {time_t{0}, time_t{-1}, time_t{315532799}, time_t{315532800}, time_t{4354819199}, time_t{4354819200}})
            times.push_back(t);
        size_t wrong = 0;
        for (time_t t : times) {
            const PackedTime got = cache.pack(t);
            const PackedTime want = pack_dos_time(library_local_time(t));
            if (got.date != want.date || got.time != want.time) {
                // Only three mismatches per zone are reported singly; the total below counts them
                // all.
                if (++wrong <= 3) ADD_FAILURE() << zone << " at " << t;
            }
        }
        EXPECT_EQ(wrong, 0u) << zone;
    }
    if (was)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace travo::host
