/*
 * Turns the argument vector into either a Command or an error text, without touching the file
 * system. The word after the program's name picks the verb, getopt_long then scans the rest with
 * that verb's own options, and rules that span several options are checked last. Help or version
 * found in the scan skips those last checks, but not an error met during the scan itself. The scan
 * uses getopt's global variables, so two calls must not run at the same time.
 */
#include "platform/linux/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/linux/quoting.h"

namespace travo::linux_cli {

namespace {
// Long options only: the values past the letters' range.
enum : int {
    // Starting at 256 keeps these apart from every option letter; refused_option relies on the
    // same bound to tell a letter in optopt from one of these.
    kTopOnly = 256, kKeep, kExcludeFrom, kCheck, kNoDirDates, kDots, kJson, kRemoveExtras, kDryRun, kMaxRemove,
    kForce, kProgress, kNoProgress, kThreads, kScreen, kHelp, kVersion, kVerbose, kChecksum
};

// A long option that has a letter returns that letter, so one case in the switch serves both
// spellings.
const option kCommon[] = {
    {"quiet", no_argument, nullptr, 'q'},       {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress}, {"threads", required_argument, nullptr, kThreads},
    {"screen", no_argument, nullptr, kScreen},  {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},  {"verbose", no_argument, nullptr, kVerbose},
};
// An optional argument is taken only when joined by "=": "--checksum=xxh128" names the digest,
// while in "--checksum xxh128" the second word is left over as the directory.
const option kCreate[] = {
    {"output", required_argument, nullptr, 'o'},      {"include", required_argument, nullptr, 'i'},
    {"exclude", required_argument, nullptr, 'e'},     {"exclude-dir", required_argument, nullptr, 'x'},
    {"top-only", no_argument, nullptr, kTopOnly},     {"keep", no_argument, nullptr, kKeep},
    {"force", no_argument, nullptr, kForce},
    {"exclude-from", required_argument, nullptr, kExcludeFrom},
    {"checksum", optional_argument, nullptr, kChecksum},
};
const option kCompare[] = {
    {"master", required_argument, nullptr, 'm'},        {"check", required_argument, nullptr, kCheck},
    {"no-dir-dates", no_argument, nullptr, kNoDirDates}, {"dots", no_argument, nullptr, kDots},
    {"report", required_argument, nullptr, 'r'},        {"json", required_argument, nullptr, kJson},
    {"remove-extras", no_argument, nullptr, kRemoveExtras}, {"dry-run", no_argument, nullptr, kDryRun},
    {"max-remove", required_argument, nullptr, kMaxRemove}, {"force", no_argument, nullptr, kForce},
};

// Joins the common options with the verb's own, so an option of the other verb is refused as
// unknown, and an abbreviation need only be unambiguous within this verb.
std::vector<option> options_of(Verb verb) {
    std::vector<option> all(std::begin(kCommon), std::end(kCommon));
    if (verb == Verb::Create) all.insert(all.end(), std::begin(kCreate), std::end(kCreate));
    if (verb == Verb::Compare) all.insert(all.end(), std::begin(kCompare), std::end(kCompare));
    // getopt_long finds the end of the table by this all-zero entry, so it has to stay last.
    all.push_back(option{nullptr, 0, nullptr, 0});
    return all;
}

// A whole decimal count, 0 to max.
std::optional<long> count_of(const char* text, long max) {
    // strtol itself would skip leading blanks and take a sign; asking for a digit first refuses "
    // 5", "+5" and "-1".
    if (!text || *text < '0' || *text > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    // errno was cleared above because strtol sets it on overflow but does not reset it on success.
    // The end test refuses "12x", where the conversion stops at the x.
    if (errno != 0 || *end != '\0' || n < 0 || n > max) return std::nullopt;
    return n;
}

// Words of --check in any order, each at most once, at least one: the
// properties an entry has (kCheckWords); "size", "time", "mode" and "date"
// also name the fields of a master file without them (date and time apart).
bool read_checks(const std::string& text, Command& c) {
    // The list replaces the defaults instead of adding to them, so everything is cleared first.
    // After a false return the command is left half filled, and the caller must drop it.
    c.size = c.date = c.time = c.mode = false;
    c.checks = 0;
    std::vector<std::string> seen;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Zero stands for a word not known. "date" starts with a bit of its own here, so it is
        // accepted without needing an entry in kCheckWords.
        unsigned bit = word == "date" ? unsigned{CHECK_TIME} : 0u;
        for (const CheckWord& w : kCheckWords)
            if (word == w.word) bit = w.bit;
        // Repeats are found by the word, not by its bit. An empty text still goes through the loop
        // once, and its one empty word has to find a bit like any other.
        if (!bit || std::find(seen.begin(), seen.end(), word) != seen.end()) return false;
        seen.push_back(word);
        c.checks |= bit;
        c.size |= word == "size";
        // A time is its date and its time of day.
        c.date |= word == "date" || word == "time";
        // "size,date" thus leaves size and date true and time and mode false, while "time" alone
        // sets both date and time.
        c.time |= word == "time";
        c.mode |= word == "mode";
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Whether the long option getopt has just taken was written in full:
// getopt takes any unambiguous abbreviation, and "--rem" must not remove.
bool written_in_full(char** argv, const char* name) {
    // getopt has already moved optind past the option, so the word before it is the option itself.
    // That holds only for options without an argument; with a separate argument the word there
    // would be that argument. For "--rem" the comparison is of "rem" with "remove-extras", and
    // fails.
    const char* typed = optind >= 1 ? argv[optind - 1] : nullptr;
    return typed && typed[0] == '-' && typed[1] == '-' && std::strcmp(typed + 2, name) == 0;
}

// Here name comes with its dashes, as it is shown to the user, whereas written_in_full wants it
// without them.
std::string abbreviated(char** argv, const char* name) {
    return std::string(argv[optind - 1]) + " stands for " + name + ", which removes or writes over: write it in full";
}

// The option getopt just refused, as the user typed it.
std::string refused_option(char** argv, int argc) {
    // In a group such as "-qz" the refused letter is known only from optopt, which gives "-z". An
    // unknown long option leaves 0 there, and a value from 256 up is no letter, so for these the
    // word is taken from argv.
    if (optopt > 0 && optopt < 256) return std::string("-") + static_cast<char>(optopt);
    return optind >= 1 && optind - 1 < argc && argv[optind - 1] ? argv[optind - 1] : "?";
}
}  // namespace

std::string usage_text() {
    return "usage: travo create [OPTIONS] [DIR] [-o MASTER]\n"
           "       travo compare [OPTIONS] [DIR] [-m MASTER]\n"
           "       travo help | -h, --help | -V, --version\n";
}

// The defaults and rules told here are plain text, tied to nothing in the option tables or the
// checks of parse_command_line: a change to an option there has to be repeated here.
std::string help_text() {
    return usage_text() +
           "\n"
           "Snapshot the directory tree DIR (default: the working directory) into a master\n"
           "file, and later compare the live tree with it.\n"
           "MASTER defaults to NAME.mst in the working directory, NAME being DIR's name.\n"
           "\n"
           "create:\n"
           "  -o, --output MASTER       the master file to write\n"
           "  -i, --include PATTERN     record only files matching PATTERN (repeatable)\n"
           "  -e, --exclude PATTERN     leave out files matching PATTERN (repeatable)\n"
           "  -x, --exclude-dir PATTERN leave out directories matching PATTERN (repeatable)\n"
           "      --exclude-from FILE   leave out files and directories matching a line of\n"
           "                            FILE (# comments and blank lines skipped)\n"
           "      --top-only            no subdirectories\n"
           "      --keep                refuse to overwrite an existing master file (status 4)\n"
           "      --force               write MASTER over a file that is not a master file\n"
           "      --checksum[=DIGEST]   record a digest of every regular file's content:\n"
           "                            sha256 (default, as sha256sum) or xxh128 (faster)\n"
           "  A PATTERN is a shell glob matched against each name as find -name does:\n"
           "  * ? [...] \\, case counts. Names are kept byte for byte; in the master file\n"
           "  and the report a byte that cannot stand there is %XX (hex): a blank is %20.\n"
           "compare:\n"
           "  -m, --master MASTER       the master file to compare with\n"
           "      --check=LIST          what to compare: type,mode,owner,group,size,time,link,\n"
           "                            content (default all but content, which needs a\n"
           "                            master file made with --checksum)\n"
           "      --no-dir-dates        do not compare directories' dates and times\n"
           "      --dots                report the entries . and ..\n"
           "  -r, --report FILE         the text report (default: standard output)\n"
           "      --json FILE           one JSON object per record ('-': standard output)\n"
           "      --remove-extras       remove files and directories the master file lacks\n"
           "      --dry-run             with --remove-extras: list what would go, remove nothing\n"
           "      --max-remove N        with --remove-extras: remove nothing when more than N would go\n"
           "      --force               with --remove-extras: remove even when the master file was made\n"
           "                            from another tree or matches too little of this one\n"
           "both:\n"
           "  -q, --quiet               no report on standard output, no progress, no notes\n"
           "      --progress, --no-progress\n"
           "                            a progress line on standard error (default: on a terminal)\n"
           "      --threads N           threads that read directories ahead (0 or 1: none)\n"
           "      --screen              the full-screen status box and key waits\n"
           "      --verbose             say where the working files go, and why there\n"
           "  -h, --help                this help, in any place on the line\n"
           "  -V, --version             the version, in any place on the line\n"
           "\n"
           "Exit status: 0 master file written or no changes; 1 error; 2 changes found,\n"
           "or a master file written without what an unreadable directory holds;\n"
           "4 refused: --keep kept the master file, or --remove-extras removed nothing\n"
           "(--max-remove, or the master file of another tree). See travo(1).\n";
}

// The scan may reorder the caller's argv from the subcommand on, so the words must not be relied
// on to keep their places afterwards.
Parsed parse_command_line(int argc, char** argv) {
    Parsed p;
    // Each refusal goes through here, so a result with an error text carries no command. The
    // lambda returns a copy of p, which lets a caller write the refusal as one return statement.
    auto fail = [&](std::string why) {
        p.command.reset();
        p.error = std::move(why);
        return p;
    };
    if (argc < 2) return fail("no subcommand given");
    Command c;
    const std::string first = argv[1];
    if (first == "help") {
        // The word is stricter than the option: "travo help create" is an error, while "travo
        // --help create" shows the help.
        if (argc > 2) return fail("help takes no arguments");
        c.verb = Verb::Help;
        p.command = c;
        return p;
    }
    // Before a subcommand, or none, as after one: what follows is not read.
    if (first == "--help" || first == "-h" || first == "--version" || first == "-V") {
        c.verb = first == "--help" || first == "-h" ? Verb::Help : Verb::Version;
        p.command = c;
        return p;
    }
    if (first == "create")
        c.verb = Verb::Create;
    else if (first == "compare")
        c.verb = Verb::Compare;
    else if (!first.empty() && first[0] == '-')
        return fail("an option before the subcommand: " + first + " (the subcommand comes first)");
    else
        return fail("unknown subcommand " + quoted(first));

    const std::vector<option> longs = options_of(c.verb);
    // The leading colon makes getopt return ':' for a missing argument instead of '?', which is
    // how the switch below tells the two refusals apart.
    const char* shorts = c.verb == Verb::Create ? ":qo:i:e:x:hV" : ":qm:r:hV";
    std::vector<std::string> positional;
    // getopt_long permutes: options may follow DIR, and "--" ends them.
    int sub_argc = argc - 1;
    // The subcommand takes the place of the program's name, which getopt skips: in "travo create
    // -q src" the scan starts at "-q".
    char** sub_argv = argv + 1;
    optind = 0;  // a fresh scan: getopt keeps state between calls
    // Keeps getopt from printing messages of its own; the caller gets the refusal through fail.
    opterr = 0;
    // Only noted during the scan, so a wrong option later on the line is still an error: "travo
    // create -h --bogus" fails, though "travo -h --bogus" shows the help.
    bool help = false, version = false;
    for (;;) {
        int index = -1;
        int opt = getopt_long(sub_argc, sub_argv, shorts, longs.data(), &index);
        if (opt == -1) break;
        // Null for options without an argument, and for --checksum when no digest is joined to it.
        const char* arg = optarg;
        switch (opt) {
        case 'q': c.quiet = true; break;
        case 'h':
        case kHelp: help = true; break;
        case 'V':
        case kVersion: version = true; break;
        case kProgress: c.progress = true; break;
        case kNoProgress: c.progress = false; break;
        case kScreen: c.screen = true; break;
        case kVerbose: c.verbose = true; break;
        case kThreads: {
            auto n = count_of(arg, 64);
            if (!n) return fail(std::string("--threads takes a count from 0 to 64, not '") + arg + "'");
            c.threads = static_cast<int>(*n);
            break;
        }
        case 'o':
        case 'm':
            // A second master file is refused, as are a second report and a second --json, whereas
            // a repeated --threads, --check or --max-remove simply takes its last value.
            if (c.master) return fail(std::string("the master file is given twice: -") + static_cast<char>(opt));
            c.master = arg;
            break;
        case 'i': c.include.push_back(arg); break;
        case 'e': c.exclude.push_back(arg); break;
        case 'x': c.exclude_dir.push_back(arg); break;
        case kExcludeFrom: c.exclude_from.push_back(arg); break;
        case kTopOnly: c.top_only = true; break;
        case kKeep: c.keep = true; break;
        case kForce:
            // In a compare, getopt would take "--f" for this option, as no other long option there
            // begins so; the spelling is therefore checked before the flag is set.
            if (!written_in_full(sub_argv, "force")) return fail(abbreviated(sub_argv, "--force"));
            c.force = true;
            break;
        case kCheck:
            if (!read_checks(arg, c))
                return fail(std::string("--check takes a list of type, mode, owner, group, size, time, link and "
                                        "content (and date), each at most once, separated by commas, not '") +
                            arg + "'");
            break;
        case kChecksum:
            c.checksum = arg ? digest_of_name(arg) : DigestKind::Sha256;
            // The default is not None, so this can hold only when a digest was named; arg is
            // therefore not null where the message uses it.
            if (c.checksum == DigestKind::None)
                return fail(std::string("--checksum takes sha256 or xxh128, not '") + arg + "'");
            break;
        case kNoDirDates: c.no_dir_dates = true; break;
        case kDots: c.dots = true; break;
        case 'r':
            if (c.report) return fail("the report is given twice");
            c.report = arg;
            break;
        case kJson:
            if (c.json) return fail("--json is given twice");
            c.json = arg;
            break;
        case kRemoveExtras:
            if (!written_in_full(sub_argv, "remove-extras")) return fail(abbreviated(sub_argv, "--remove-extras"));
            c.remove_extras = true;
            break;
        case kDryRun: c.dry_run = true; break;
        case kMaxRemove: {
            // The limit is the type's own, so of plain digits only a number that overflows long is
            // refused; 0 is accepted.
            auto n = count_of(arg, LONG_MAX);
            if (!n) return fail(std::string("--max-remove takes a count, not '") + arg + "'");
            c.max_remove = *n;
            break;
        }
        case ':':
            return fail("option " + refused_option(sub_argv, sub_argc) + " needs an argument");
        default:
            // '?' arrives here for an unknown option, for an ambiguous abbreviation, and for a
            // value joined to an option that takes none.
            return fail(first + " has no option " + refused_option(sub_argv, sub_argc));
        }
    }
    // By now getopt has moved the words that are no options to the end, from optind on. Whatever
    // follows "--" is among them, so "compare -- -d" names a directory "-d".
    for (int i = optind; i < sub_argc; ++i) positional.push_back(sub_argv[i]);
    // Comes before the checks below, so "create a b --help" shows the help and does not complain
    // of two directories. With both given, help wins.
    if (help || version) {
        c.verb = help ? Verb::Help : Verb::Version;
        p.command = c;
        return p;
    }
    if (positional.size() > 1) return fail("one directory at most, not " + std::to_string(positional.size()));
    if (!positional.empty()) c.dir = positional[0];
    // Without a positional word c.dir keeps its preset value; an argument given as "" is what ends
    // here.
    if (c.dir.empty()) return fail("an empty directory name");
    if (c.master && c.master->empty()) return fail("an empty master file name");
    if (c.master && *c.master == "-")
        return fail("the master file cannot be standard output or input: '-' is not allowed for a master file");
    if (c.report && c.report->empty()) return fail("an empty report file name");
    if (c.json && c.json->empty()) return fail("an empty --json file name");
    // Only an explicit "-" for both is caught: "--json -" without -r passes.
    if (c.report && c.json && *c.report == "-" && *c.json == "-")
        return fail("the report and --json cannot both go to standard output");
    // --force in a create stands alone and is let through. When several are given without
    // --remove-extras, the message names just one, --dry-run before --max-remove before --force.
    if ((c.dry_run || c.max_remove || (c.verb == Verb::Compare && c.force)) && !c.remove_extras)
        return fail(std::string(c.dry_run ? "--dry-run" : c.max_remove ? "--max-remove" : "--force") +
                    " needs --remove-extras");
    // Bad patterns are refused before any work starts. The first one told is the first by list,
    // include before exclude before exclude-dir, which need not be the first on the line.
    for (const auto* list : {&c.include, &c.exclude, &c.exclude_dir})
        for (const std::string& pattern : *list)
            if (std::string why = pattern_error(pattern); !why.empty()) return fail(why);
    // Only the names are looked at here; the files are not opened, so one that does not exist
    // passes.
    for (const std::string& file : c.exclude_from)
        if (file.empty()) return fail("an empty --exclude-from file name");
    p.command = c;
    return p;
}

// An empty result means the pattern can be used. The length counts bytes, not characters: 255 pass
// and 256 do not, and a '/' is refused even within brackets.
std::string pattern_error(const std::string& pattern) {
    if (!pattern.empty() && pattern.find('/') == std::string::npos && pattern.size() <= 255) return {};
    return "pattern '" + pattern + "' cannot be used: a pattern matches one name, so it is not empty, " +
           "holds no '/' and is at most 255 bytes long";
}

}  // namespace travo::linux_cli
