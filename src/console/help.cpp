/*
 * Writes two fixed help pages to standard output, either one after the other on a cleared screen
 * with a key press between them, or both in a single write followed by the platform's own help
 * text. The pages are tables of lines joined into one string before they are written, and the
 * title line is put in at run time because it carries the version and the run's tag.
 */
#include "console/help.h"
#include "platform/platform.h"

#include <cstdio>
#include <string>

#include "console/status_screen.h"

namespace travo {

namespace {
// The order matters: the null entry marks where first_page puts the title, and the key prompt must
// stay the last entry, since first_page leaves it out by stopping one line early.
const char* const kPage1[] = {
    "\n",
    nullptr,  // the title line, formatted
    "\n",
    "    To create master file for search path : \n",
    "    TRAVO [/MNX] [<search path> <master file>] \n",
    "          [/I <file list>] [/E <file list>] [/X <directory list>] \n",
    "\n",
    "    Options : M - Create master file \n",
    "              N - Do not update existing master file \n",
    "              X - Search all subdirectories \n",
    "             /I - Include files in list (wildcards OK) \n",
    "             /E - Exclude files in list (wildcards OK) \n",
    "             /X - Exclude directories in list (wildcards OK) \n",
    "\n",
    "    Search path : eg - C:\\ \n",
    "                  Defaults - <current drive>:\\, <current drive>:\\<path> \n",
    "    Master file : eg - D:\\MASTER\\CDRIVE.MST \n",
    "                  Defaults - <current drive>DRIVE.MST, <master file>.MST \n",
    "    Lists       : eg - /I *.h *.c, /E test???.out *.tmp, /X mydir \n",
    "                  Default - /I * (include all files and directories) \n",
    "\n",
    "    Hit any key to continue...\n",
};

// Unlike the first page, this table may hold no null entry, because second_page appends every line
// without a test.
const char* const kPage2[] = {
    "\n",
    "    To compare master file with search path : \n",
    "    TRAVO [/SDTABVWER] \n",
    "          [<search path> <master file> [<output file> | /N [<fast drive>]]]\n",
    "\n",
    "    Options : S - Compare file sizes \n",
    "              D - Compare file dates \n",
    "              T - Compare file times \n",
    "              A - Compare file modes \n",
    "              B - Batch/command file option \n",
    "              V - Verbose output \n",
    "              W - Suppress output for files . and .. \n",
    "              E - Exclude directory times and dates from compare \n",
    "              R - Remove all files and directories listed as extras \n",
    "             /N - No output file \n",
    "    Default Options - /SDTAW \n",
    "\n",
    "    Output file : eg - D:\\OUTPUT\\CDRIVE.OUT \n",
    "                  Default - TRAVO.OUT \n",
    "    Fast drive  : eg - E \n",
    "                  Default - Find Ramko or use C drive if none found \n",
    "\n",
};

std::string help_title(const RunAsked& asked) {
    char title[80];
    // snprintf cuts a title that is too long to 79 characters and still ends it with a null; the
    // line feed at its end would then be lost.
    std::snprintf(title, sizeof title, "    Help for TRAVO Version %s %s \n", kVersion, asked.traits().tag);
    return title;
}

// The first page, without its key prompt when the pages are printed at once.
std::string first_page(const RunAsked& asked, bool with_prompt) {
    const std::string title = help_title(asked);
    std::string page;
    // The count comes from the table's size, so lines can be added ahead of the prompt without a
    // change here.
    size_t lines = sizeof kPage1 / sizeof kPage1[0] - (with_prompt ? 0 : 1);
    for (size_t i = 0; i < lines; ++i) page += kPage1[i] ? kPage1[i] : title;
    return page;
}

std::string second_page() {
    std::string page;
    for (const char* line : kPage2) page += line;
    return page;
}
}  // namespace

void show_help(Platform& platform, const RunAsked& asked) {
    Platform& p = platform;
    p.console().clear_screen();
    p.process().write_stdout(first_page(asked, true));
    // Holds the first page on the screen until a key comes; without the wait, the clearing below
    // would wipe it unread.
    p.console().read_key();
    p.console().clear_screen();
    p.process().write_stdout(second_page());
}

// Touches neither the screen nor the keyboard, so the first page is taken without its prompt: no
// key is awaited.
void print_help(Platform& platform, const RunAsked& asked) {
    Process& process = platform.process();
    process.write_stdout(first_page(asked, false) + second_page() + process.platform_help());
}

}  // namespace travo
