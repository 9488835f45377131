/*
 * Checks how the text of TRAVO_DRIVES becomes a table of drives, and what is said when it cannot.
 * The parser asks about directories through a DirProbe, and the tests pass a made-up one, so no
 * directory has to exist. A good text gives a table indexed by letter; a bad one gives no table
 * and a message in the error string.
 */
#include <gtest/gtest.h>

#include "platform/host/drive_table.h"

namespace travo::host {
namespace {

// The answers depend on the path's text alone: one containing "missing" or "file" is no directory,
// and one that starts with /dev/shm lies in memory.
DirProbe fake_probe() {
    DirProbe p;
    p.canonical_dir = [](const std::string& d) -> std::optional<std::string> {
        if (d.find("missing") != std::string::npos || d.find("file") != std::string::npos) return std::nullopt;
        // A closing slash is dropped, but a lone "/" stays, so the root does not become an empty
        // path.
        return d.size() > 1 && d.back() == '/' ? d.substr(0, d.size() - 1) : d;
    };
    p.dir_fault = [](const std::string& d) -> std::string {
        return d.find("file") != std::string::npos ? "is not a directory" : "does not exist";
    };
    p.on_ram_fs = [](const std::string& d) { return d.rfind("/dev/shm", 0) == 0; };
    return p;
}

TEST(DriveTable, ParsesLettersDirectoriesAndLabels) {
    std::string error;
    auto t = parse_drive_table("C=/srv/data;e=/dev/shm/fast|RAMKO DISK;F=/dev/shm/x;G=/g|", fake_probe(), error);
    ASSERT_TRUE(t) << error;
    // A is 0, so C is 2 and G is 6. A bar with nothing after it gives an empty label, which
    // differs from having no label at all.
    EXPECT_EQ((*t)[2]->root, "/srv/data");
    EXPECT_FALSE((*t)[2]->label);
    EXPECT_EQ((*t)[4]->label, "RAMKO DISK");
    EXPECT_EQ((*t)[5]->label, "RAMKO");  // a RAM file system without a label
    EXPECT_EQ((*t)[6]->label, "");
    EXPECT_FALSE((*t)[3]);
}

TEST(DriveTable, WithoutTheVariableIsCOnRootAndROnTheRamDisk) {
    std::string error;
    // A null pointer stands for a variable that is not set and brings the defaults. A variable set
    // to nothing is a fault.
    auto t = parse_drive_table(nullptr, fake_probe(), error);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[2]->root, "/");
    EXPECT_EQ((*t)['R' - 'A']->root, "/dev/shm");
    EXPECT_EQ((*t)['R' - 'A']->label, "RAMKO");
}

TEST(DriveTable, FaultsNameTheVariableAndTheFault) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"", "no drive given"},
        {"1=/x", "bad drive letter \"1\""},
        {"C:/x", "not of the form L=DIRECTORY"},
        {"C=x/y", "directory \"x/y\" is not absolute"},
        {"C=", "drive C has no directory"},
        {"C=/a;c=/b", "drive C is given twice"},
        {"C=/missing", "drive C: \"/missing\" does not exist"},
        {"C=/a;D=/plain.file", "drive D: \"/plain.file\" is not a directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_drive_table(c.text, fake_probe(), error)) << c.text;
        // The variable's name must stand at the very start of the message.
        EXPECT_EQ(error.rfind("TRAVO_DRIVES: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace travo::host
