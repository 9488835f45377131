// travo's option table against what tells of its options: --help, the bash
// completion script and the manual's option list name each option of each
// subcommand, no more and no fewer.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "frontends/linux/command_line.h"

namespace travo::linux_cli {
namespace {

// "create -o --output MASTER": a scope, its short and long form, its argument.
using Entries = std::multiset<std::string>;

// Any scope other than Create and Compare gives "all", the word that also heads the shared options
// in the help text.
const char* scope_name(OptionScope s) {
    return s == OptionScope::Create ? "create" : s == OptionScope::Compare ? "compare" : "all";
}

// An empty letter or argument leaves out its blank as well, so equal options give equal strings:
// scope "compare" and name "force" alone give "compare --force".
std::string entry(const std::string& scope, const std::string& letter, const std::string& name,
                  const std::string& argument) {
    return scope + " " + (letter.empty() ? "" : "-" + letter + " ") + "--" + name +
           (argument.empty() ? "" : " " + argument);
}

Entries table_entries(bool with_arguments = true) {
    Entries e;
    // One entry for each row of the table. The multiset keeps duplicates, so an option listed
    // twice elsewhere does not pass as listed once.
    for (const OptionSpec& o : option_table())
        e.insert(entry(scope_name(o.scope), o.letter ? std::string(1, o.letter) : "", o.name,
                       with_arguments && o.argument ? o.argument : ""));
    return e;
}

// Reads a file of the source tree, whose root is set when the test is built. A file that cannot be
// opened gives an empty text, and the callers' checks then fail.
std::string source(const std::string& rel) {
    std::ifstream in(std::string(TRAVO_SOURCE_DIR) + "/" + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OptionTable, HelpListsEachOptionOfEachSubcommand) {
    Entries help;
    std::string scope;
    const std::regex section("^(create|compare|all):$");
    // An argument that may be left out is written --name[=ARGUMENT].
    const std::regex line("^  (?:-(\\w), |    )--([a-z-]+)(?:[ =]([A-Z]+)|\\[=([A-Z]+)\\])?(?:, --([a-z-]+))?");
    std::istringstream in(help_text());
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        // A heading sets the scope for the option lines after it; lines before the first heading
        // are skipped.
        if (std::regex_match(l, m, section)) scope = m[1];
        if (scope.empty() || !std::regex_search(l, m, line)) continue;
        // Group 3 holds an argument that must be given and group 4 one in [=...]; both are entered
        // alike, as the table's argument is a bare word.
        help.insert(entry(scope, m[1], m[2], m[3].matched ? m[3] : m[4]));
        // A second long name on the same line is an option of its own, with neither letter nor
        // argument.
        if (m[5].matched) help.insert(entry(scope, "", m[5], ""));
    }
    EXPECT_EQ(help, table_entries());
}

TEST(OptionTable, TheCompletionOffersEachOptionOfEachSubcommand) {
    const std::string script = source("completion/travo.bash");
    Entries offered, table;
    for (const char* scope : {"common", "create", "compare", "diff"}) {
        std::smatch m;
        // Takes the quoted word list from the script's line local create="..." and its like, so
        // those variable names must stay as they are.
        ASSERT_TRUE(std::regex_search(script, m, std::regex(std::string("local ") + scope + "=\"([^\"]*)\""))) << scope;
        std::istringstream words(m[1].str());
        for (std::string w; words >> w;)
            offered.insert(std::string(scope == std::string("common") ? "all" : scope) + " " + w);
    }
    for (const OptionSpec& o : option_table()) {
        const std::string scope = scope_name(o.scope);
        // The completion offers single words, so the letter and the long name are separate entries
        // here, without the argument.
        if (o.letter) table.insert(scope + " -" + o.letter);
        table.insert(scope + " --" + o.name);
        // An option that diff accepts is expected twice, under its own scope and again under diff.
        if (!o.in_diff) continue;
        if (o.letter) table.insert(std::string("diff -") + o.letter);
        table.insert(std::string("diff --") + o.name);
    }
    EXPECT_EQ(offered, table);
    // Every option that takes an argument has its case; none other has one.
    std::set<std::string> with_argument, cased;
    for (const OptionSpec& o : option_table())
        if (o.argument) {
            if (o.letter) with_argument.insert(std::string("-") + o.letter);
            with_argument.insert(std::string("--") + o.name);
        }
    // Matches a case label indented by exactly four blanks, such as "    -o | --output)". Labels
    // at another depth, or not made of options, are passed over.
    const std::regex label("^    ((?:-[-a-zA-Z]+(?: \\| )?)+)\\)$");
    std::istringstream in(script);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, label)) continue;
        std::istringstream words(m[1].str());
        // The bars between the alternatives come through as words too and are dropped.
        for (std::string w; words >> w;)
            if (w != "|") cased.insert(w);
    }
    EXPECT_EQ(cased, with_argument);
}

TEST(OptionTable, TheManualListsEachOptionOfEachSubcommand) {
    const std::string page = source("doc/travo.1");
    Entries listed;
    std::string scope;
    // Matches an mdoc item line: group 1 is the letter, 2 the long name, 3 the argument and 4 a
    // second long name.
    const std::regex item(
        "^\\.It Fl (?:(\\w) , Fl )?\\\\-([a-z-]+)(?: Ns = Ns| Ns Op = Ns| ,)?(?: Ar ([a-z]+)| Fl \\\\-([a-z-]+))?$");
    std::istringstream in(page);
    for (std::string l; std::getline(in, l);) {
        // A subsection title names the scope, and a new section clears it, so options shown
        // elsewhere in the page are not counted.
        if (l.rfind(".Ss ", 0) == 0) scope = l.substr(4);
        if (l.rfind(".Sh ", 0) == 0) scope.clear();
        std::smatch m;
        if (scope.empty() || !std::regex_match(l, m, item)) continue;
        std::string argument = m[3];
        // The page writes arguments in lower case and the table in capitals, so they are raised
        // before comparing; the scope is lowered to match scope_name.
        for (char& c : argument) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : scope) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        listed.insert(entry(scope, m[1], m[2], argument));
        if (m[4].matched) listed.insert(entry(scope, "", m[4], ""));
    }
    EXPECT_EQ(listed, table_entries());
}

}  // namespace
}  // namespace travo::linux_cli
