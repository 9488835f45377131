// travo's JSON records: strings of any bytes, dates, paths below DIR.
#include <gtest/gtest.h>

#include "frontends/linux/json_lines.h"

namespace travo::linux_cli {
namespace {

// Compares the JSON pieces with exact expected text: escaped strings, ISO dates, relative paths,
// then whole records put together from them. A record takes its facts by pointer, and a null
// pointer leaves out that side's object. The member order is part of what is checked, as the
// records are compared as strings.
TEST(LinuxJson, AnyBytesBecomeAJsonStringThatGivesThemBack) {
    EXPECT_EQ(json_text("caf\xc3\xa9 \xe6\x97\xa5"), "caf\xc3\xa9 \xe6\x97\xa5");
    EXPECT_EQ(json_text("\xff"
                        "a\xc3"),
              "\\udcffa\\udcc3");
    // A surrogate encoded in UTF-8 is not valid UTF-8: byte by byte.
    EXPECT_EQ(json_text("\xed\xb0\x80"), "\\udced\\udcb0\\udc80");
    EXPECT_EQ(json_text("q\"b\\\x01"), "q\\\"b\\\\\\u0001");
    // The digits run day, month, year: 221226 is 22 December 2026, and 10180 below is 010180, 1
    // January 1980.
    EXPECT_EQ(iso_date(221226, 102030), "2026-12-22T10:20:30");
    EXPECT_EQ(iso_date(10180, 0), "1980-01-01T00:00:00");
    // The root is cut off, the closing backslash dropped and the others turned into slashes; the
    // root itself becomes a dot.
    EXPECT_EQ(relative_path("C:\\SRC\\LIB\\", "C:\\"), "SRC/LIB");
    EXPECT_EQ(relative_path("C:\\", "C:\\"), ".");
    const EntryFacts m{12, 221226, 102030, 0x21}, a{0, 10180, 0, 0x10};
    EXPECT_EQ(json_record(Record{RecordKind::Mismatched, false, "C:\\a b", &m, &m, {}}, "C:\\"),
              "{\"kind\":\"mismatched\",\"type\":\"file\",\"path\":\"a b\",\"master\":{\"size\":12,\"date\":"
              "\"2026-12-22T10:20:30\",\"mode\":\"A--R\"},\"actual\":{\"size\":12,\"date\":\"2026-12-22T10:20:30\","
              "\"mode\":\"A--R\"}}");
    // A directory's facts carry no size in the output, even though the struct holds 0.
    EXPECT_EQ(json_record(Record{RecordKind::Extra, true, "C:\\d", nullptr, &a, {}}, "C:\\"),
              "{\"kind\":\"extra\",\"type\":\"dir\",\"path\":\"d\",\"actual\":{\"date\":\"1980-01-01T00:00:00\","
              "\"mode\":\"----\"}}");
    EXPECT_EQ(json_record(Record{RecordKind::Kept, false, "C:\\m", nullptr, nullptr, Fate::KeptMaster}, "C:\\"),
              "{\"kind\":\"kept\",\"type\":\"file\",\"path\":\"m\",\"reason\":\"the_master_file\"}");
}

// Digits a master file holds that name no moment are given as read, never
// as a date that cannot be.
TEST(LinuxJson, ADateThatNamesNoMomentIsGivenAsRead) {
    struct Case {
        int32_t date, time;
        bool calendar;
    } cases[] = {
        {221226, 102030, true},  {290200, 0, true},       {290201, 0, false},     {291699, 0, false},
        {321299, 0, false},      {1299, 0, false},        {311299, 235959, true}, {311299, 240000, false},
        {311299, 236000, false}, {311299, 235960, false}, {310499, 0, false},     {1000000, 0, false},
    };
    // 290200 passes because 2000 is a leap year, and 290201 fails as 2001 is not. 1299 has day 0,
    // 310499 is 31 April, and 1000000 would need day 100.
    for (const Case& c : cases) EXPECT_EQ(is_calendar_time(c.date, c.time), c.calendar) << c.date << " " << c.time;
    // Day 32, month 16 and 32:63:63, so both numbers are written out unchanged under another key.
    const EntryFacts bad{3, 321699, 326363, 0x20};
    EXPECT_EQ(json_record(Record{RecordKind::Missing, false, "C:\\x", &bad, nullptr, {}}, "C:\\"),
              "{\"kind\":\"missing\",\"type\":\"file\",\"path\":\"x\",\"master\":{\"size\":3,"
              "\"date_as_read\":\"321699 326363\",\"mode\":\"A---\"}}");
}

}  // namespace
}  // namespace travo::linux_cli
