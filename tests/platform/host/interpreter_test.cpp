/*
 * Runs DOS command lines through an Interpreter and checks the text it emits and the files it
 * leaves in a temporary directory that stands as drive C. A fresh Shell per test gathers messages
 * in console and typed file contents in out, so the two streams are compared apart. The pager
 * tests set hooks on the interpreter before calling run, and those that expect a page use cp as
 * the pager, which turns the path it receives into a file that can be looked for.
 */
#include <gtest/gtest.h>

#include "platform/host/interpreter.h"
#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

// Members are built in this order: fs needs the path of c, and interp needs fs and writes to the
// two strings. The callbacks capture this, so a Shell must stay where it was built.
struct Shell {
    TempDir c;
    HostFs fs;
    std::string console, out;
    Interpreter interp;
    Shell()
        : fs([&] {
              DriveTable t;
              // Drives count from A as 0, so index 2 is C.
              t[2] = Drive{c.path(), std::nullopt};
              return HostFs(std::move(t), c.path());
          }()),
          interp{fs,
                 [this](std::string_view t) { console += t; },
                 [this](std::string_view t) {
                     out += t;
                     return true;
                 },
                 nullptr,
                 nullptr,
                 nullptr,
                 nullptr} {}
};

TEST(Interpreter, CopiesExactlyTwoOperands) {
    Shell s;
    s.c.write("a.txt", "data");
    s.interp.run("COPY C:\\A.TXT C:\\B.TXT");
    EXPECT_EQ(s.c.read("B.TXT"), "data");
    EXPECT_EQ(s.console, "        1 file(s) copied\r\n");
    s.console.clear();
    s.interp.run("copy C:\\A.TXT C:\\C.TXT C:\\D.TXT");
    EXPECT_FALSE(s.c.exists("C.TXT"));
    EXPECT_EQ(s.console, "        0 file(s) copied\r\n");
}

TEST(Interpreter, TypesAFileToStandardOutput) {
    Shell s;
    s.c.write("r.out", "line\r\n");
    s.interp.run("TYPE C:\\R.OUT");
    EXPECT_EQ(s.out, "line\r\n");
    s.interp.run("TYPE C:\\NONE.OUT");
    EXPECT_EQ(s.console, "File not found - C:\\NONE.OUT\r\n");
}

TEST(Interpreter, PipesThroughThePagerWithAnArgumentVectorAndNoShell) {
    Shell s;
    s.c.write("r;touch pwned.out", "report");
    s.c.mkdir("seen");
    std::string pager = "cp -t " + (s.c / "seen");
    s.interp.pager = pager.c_str();
    s.interp.may_page = [] { return true; };
    bool before = false;
    s.interp.before_program = [&] { before = true; };
    s.interp.run("TYPE C:\\R;TOUCH~1.OUT | MORE");  // not found: nothing runs
    EXPECT_FALSE(before);
    s.interp.run("TYPE C:\\r;touch pwned.out | MORE");  // three operands: not a command
    // The message is 24 characters plus CR LF, hence 26; only the tail is compared because the
    // first run may have left its own message in console.
    EXPECT_EQ(s.console.substr(s.console.size() - 26), "Bad command or file name\r\n");
    s.c.write("plain.out", "report");
    s.interp.run("TYPE C:\\PLAIN.OUT | MORE");
    EXPECT_TRUE(before);
    EXPECT_EQ(s.c.read("seen/plain.out"), "report");
    EXPECT_FALSE(s.c.exists("pwned.out"));
}

TEST(Interpreter, AnythingElseRunsNothing) {
    Shell s;
    s.interp.run("DEL C:\\*.*");
    EXPECT_EQ(s.console, "Bad command or file name\r\n");
}

TEST(Interpreter, TakesQuotedOperandsAndRefusesAnOpenQuote) {
    Shell s;
    s.c.write("my dir/a.txt", "data");
    s.interp.run("COPY \"C:\\MY DIR\\A.TXT\" \"C:\\MY DIR\\B.TXT\"");
    EXPECT_EQ(s.c.read("my dir/B.TXT"), "data");
    s.interp.run("TYPE \"C:\\MY DIR\\A.TXT\"");
    EXPECT_EQ(s.out, "data");
    s.console.clear();
    s.interp.run("COPY \"C:\\MY DIR\\A.TXT C:\\C.TXT");
    EXPECT_EQ(s.console, "Bad command or file name\r\n");
    EXPECT_FALSE(s.c.exists("C.TXT"));
    s.console.clear();
    s.interp.run("TYPE C:\\A B.TXT");  // an unquoted blank: two operands
    EXPECT_EQ(s.console, "Bad command or file name\r\n");
}

TEST(Interpreter, StandardOutputThatTakesNoMoreEndsTheView) {
    Shell s;
    s.c.write("big.out", std::string(200000, 'r'));
    int writes = 0;
    s.interp.out = [&](std::string_view) {
        // A second write after the refusal would raise this to 2.
        ++writes;
        return false;
    };
    s.interp.run("TYPE C:\\BIG.OUT");
    EXPECT_EQ(writes, 1);
}

TEST(Interpreter, APagerThatCannotBeStartedSaysSo) {
    Shell s;
    s.c.write("r.out", "report");
    std::string err;
    s.interp.err = [&](std::string_view t) { err += t; };
    s.interp.pager = "/no/such/pager -x";
    s.interp.may_page = [] { return true; };
    s.interp.run("TYPE C:\\R.OUT | MORE");
    // The message names only the first word of the pager setting, without its -x argument.
    EXPECT_EQ(err, "unable to start the pager /no/such/pager: No such file or directory");
}

TEST(Interpreter, WhereThePagerMayNotTakeTheTerminalTheFileIsTyped) {
    Shell s;
    s.c.write("r.out", "report\r\n");
    s.c.mkdir("seen");
    std::string pager = "cp -t " + (s.c / "seen");
    s.interp.pager = pager.c_str();
    // The hook reads may by reference, so flipping it later changes the answer without installing
    // a new hook.
    bool may = false;
    s.interp.may_page = [&] { return may; };
    s.interp.run("TYPE C:\\R.OUT | MORE");
    EXPECT_EQ(s.out, "report\r\n");
    EXPECT_FALSE(s.c.exists("seen/r.out"));
    // Emptied so that the second run can show nothing was typed once the pager took the file.
    s.out.clear();
    may = true;
    s.interp.run("TYPE C:\\R.OUT | MORE");
    EXPECT_EQ(s.out, "");
    EXPECT_TRUE(s.c.exists("seen/r.out"));
}

}  // namespace
}  // namespace travo::host
