/*
 * Turns the argument line into a Command, or into an error text when something on it cannot be
 * accepted. One option table feeds getopt_long, filtered by subcommand, so an option of another
 * subcommand is refused as unknown. parse_command_line reads the subcommand, then the options,
 * then the names, and checks last what depends on several of them together. The helpers share
 * getopt's globals optind and optopt, so they must run before the next getopt_long call. Nothing
 * is printed and no file is opened here.
 */
#include "frontends/linux/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "frontends/linux/quoting.h"
#include "platform/host/dos_names.h"

namespace travo::linux_cli {

namespace {
// Long options only: the values past the letters' range.
enum : int {
    // Starting at 256 matters to refused_option as well, which takes a smaller optopt for a letter
    // to print.
    kTopOnly = 256,
    kKeep,
    kExcludeFrom,
    kCheck,
    kNoDirDates,
    kDots,
    kJson,
    kRemoveExtras,
    kDryRun,
    kMaxRemove,
    kForce,
    kProgress,
    kNoProgress,
    kThreads,
    kScreen,
    kVerbose,
    kFormat,
    kChecksum
};

// The one list of travo's options: the parser's tables, and what --help,
// the completion script and the manual list, which a test holds to it.
// A diff reads two files and touches no tree: it takes nothing of a walk
// and no removal.
const OptionSpec kOptions[] = {
    {'o', "output", "MASTER", OptionScope::Create, 'o'},
    {'i', "include", "PATTERN", OptionScope::Create, 'i'},
    {'e', "exclude", "PATTERN", OptionScope::Create, 'e'},
    {'x', "exclude-dir", "PATTERN", OptionScope::Create, 'x'},
    {0, "exclude-from", "FILE", OptionScope::Create, kExcludeFrom},
    {0, "top-only", nullptr, OptionScope::Create, kTopOnly},
    {0, "keep", nullptr, OptionScope::Create, kKeep},
    {0, "force", nullptr, OptionScope::Create, kForce},
    {0, "checksum", "DIGEST", OptionScope::Create, kChecksum, false, true},
    {'m', "master", "MASTER", OptionScope::Compare, 'm'},
    {0, "check", "LIST", OptionScope::Compare, kCheck, true},
    {0, "no-dir-dates", nullptr, OptionScope::Compare, kNoDirDates, true},
    {0, "dots", nullptr, OptionScope::Compare, kDots, true},
    {'r', "report", "FILE", OptionScope::Compare, 'r', true},
    {0, "json", "FILE", OptionScope::Compare, kJson, true},
    {0, "format", "FORMAT", OptionScope::Compare, kFormat, true},
    {0, "remove-extras", nullptr, OptionScope::Compare, kRemoveExtras},
    {0, "dry-run", nullptr, OptionScope::Compare, kDryRun},
    {0, "max-remove", "N", OptionScope::Compare, kMaxRemove},
    {0, "force", nullptr, OptionScope::Compare, kForce},
    {'q', "quiet", nullptr, OptionScope::Both, 'q', true},
    {0, "progress", nullptr, OptionScope::Both, kProgress, true},
    {0, "no-progress", nullptr, OptionScope::Both, kNoProgress, true},
    {0, "threads", "N", OptionScope::Both, kThreads},
    {0, "screen", nullptr, OptionScope::Both, kScreen},
    {0, "verbose", nullptr, OptionScope::Both, kVerbose},
    {'h', "help", nullptr, OptionScope::Both, 'h', true},
    {'V', "version", nullptr, OptionScope::Both, 'V', true},
};

// For a diff the in_diff flag alone decides, whatever the scope. "force" stands in the table
// twice, once for create and once for compare, and this filter leaves each of them just one.
bool in_scope(const OptionSpec& o, Verb verb) {
    if (verb == Verb::Diff) return o.in_diff;
    // Both sides of the inner comparison ask "is it create?": a Compare option under compare gives
    // false == false and is in, while a Create option there gives true == false and is out.
    return o.scope == OptionScope::Both || (o.scope == OptionScope::Create) == (verb == Verb::Create);
}

// The entries borrow their names from kOptions, which lives as long as the program. The null flag
// pointer makes getopt_long return the option's code itself, which the switch in
// parse_command_line relies on.
std::vector<option> options_of(Verb verb) {
    std::vector<option> all;
    for (const OptionSpec& o : kOptions)
        if (in_scope(o, verb))
            all.push_back(option{o.name,
                                 !o.argument  ? no_argument
                                 : o.optional ? optional_argument
                                              : required_argument,
                                 nullptr, o.code});
    // getopt_long finds the end of the array by this all-zero entry.
    all.push_back(option{nullptr, 0, nullptr, 0});
    return all;
}

// getopt's letters: a colon first, so that a missing argument is told apart.
std::string letters_of(Verb verb) {
    // For a diff the result is ":r:qhV". A letter gets a single colon, meaning a required
    // argument; the one option with an optional argument, --checksum, has no letter.
    std::string letters = ":";
    for (const OptionSpec& o : kOptions)
        if (o.letter && in_scope(o, verb)) letters += std::string(1, o.letter) + (o.argument ? ":" : "");
    return letters;
}

// A whole decimal count, 0 to max.
std::optional<long> count_of(const char* text, long max) {
    // strtol would skip leading blanks and accept a sign, so " 5", "+5" and an empty text are
    // refused before it runs.
    if (!text || *text < '0' || *text > '9') return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left from earlier
    // would refuse a good number.
    errno = 0;
    long n = std::strtol(text, &end, 10);
    // The end test refuses trailing characters such as in "12x"; errno catches a number too large
    // for a long. With max 64, "64" passes and "65" does not.
    if (errno != 0 || *end != '\0' || n < 0 || n > max) return std::nullopt;
    return n;
}

// Words of --check in any order, each at most once, at least one: the
// properties an entry has (kCheckWords); "size", "time", "mode" and "date"
// also name the fields of a master file without them (date and time apart).
bool read_checks(const std::string& text, Command& c) {
    // The list replaces the defaults and also an earlier --check, so the last one on the line
    // counts. After a false return the command is left half changed, which is harmless only
    // because the caller then drops it.
    c.size = c.date = c.time = c.mode = false;
    c.checks = 0;
    std::vector<std::string> seen;
    size_t start = 0;
    for (;;) {
        // In "size,mode" the first comma is at 4, giving "size" and start 5; the next search finds
        // none, so the rest, "mode", is the last word.
        size_t comma = text.find(',', start);
        std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // "date" has no bit of its own; it starts from the time bit and is told apart by the field
        // flags below.
        unsigned bit = word == "date" ? unsigned{CHECK_TIME} : 0u;
        for (const CheckWord& w : kCheckWords)
            if (word == w.word) bit = w.bit;
        // Repeats are judged by word and not by bit: "date,time" passes although both concern the
        // time, while "time,time" is refused.
        if (!bit || std::find(seen.begin(), seen.end(), word) != seen.end()) return false;
        seen.push_back(word);
        c.checks |= bit;
        c.size |= word == "size";
        // A time is its date and its time of day.
        c.date |= word == "date" || word == "time";
        // "date" alone leaves this false, so the date is compared without the time of day; "time"
        // sets both.
        c.time |= word == "time";
        c.mode |= word == "mode";
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Whether the long option getopt has just taken was written in full:
// getopt takes any unambiguous abbreviation, and "--rem" must not remove.
bool written_in_full(char** argv, const char* name) {
    // Once getopt has taken an option without a separate argument, optind is one past it. This
    // suits --force and --remove-extras, which take none; for an option whose value is the next
    // word, argv[optind - 1] would be that value.
    const char* typed = optind >= 1 ? argv[optind - 1] : nullptr;
    return typed && typed[0] == '-' && typed[1] == '-' && std::strcmp(typed + 2, name) == 0;
}

// Meant for right after written_in_full has said no, while optind still points past the same word.
// For "--rem" the text begins "--rem stands for --remove-extras".
std::string abbreviated(char** argv, const char* name) {
    return std::string(argv[optind - 1]) + " stands for " + name + ", which removes or writes over: write it in full";
}

// The option getopt just refused, as the user typed it.
std::string refused_option(char** argv, int argc) {
    // An optopt in the range of a letter is shown as that letter, even for a long spelling:
    // --output without its value is reported as "-o", because the table gives both the code 'o'.
    if (optopt > 0 && optopt < 256) return std::string("-") + static_cast<char>(optopt);
    // Long-only options and unknown long names have no letter to show, so the word getopt last
    // stepped over is taken from the line, with "?" if there is none.
    return optind >= 1 && optind - 1 < argc && argv[optind - 1] ? argv[optind - 1] : "?";
}
}  // namespace

// Returns a copy, so a caller may sort or filter it without changing what the parser accepts.
std::vector<OptionSpec> option_table() { return {std::begin(kOptions), std::end(kOptions)}; }

std::string usage_text() {
    return "usage: travo create [OPTIONS] [DIR] [-o MASTER]\n"
           "       travo compare [OPTIONS] [DIR] [-m MASTER]\n"
           "       travo diff [OPTIONS] OLD NEW\n"
           "       travo help | -h, --help | -V, --version\n";
}

// The option lines are written by hand and not generated from kOptions, so a new or changed option
// needs an edit here too. Defaults are repeated as well: that a bare --checksum means sha256 is
// decided in parse_command_line.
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
           "  (and a classic report) a byte that cannot stand there is %XX (hex): a blank\n"
           "  is %20. The text report quotes a name as the shell would read it back.\n"
           "compare:\n"
           "  -m, --master MASTER       the master file to compare with\n"
           "      --check=LIST          what to compare: type,mode,owner,group,size,time,link,\n"
           "                            content (default all but content, which needs a\n"
           "                            master file made with --checksum)\n"
           "      --no-dir-dates        do not compare directories' dates and times\n"
           "      --dots                report the entries . and ..\n"
           "  -r, --report FILE         the report (default: standard output)\n"
           "      --format FORMAT       text (default): a line per change, paths below DIR;\n"
           "                            classic: travo-os2's report\n"
           "      --json FILE           one JSON object per record ('-': standard output)\n"
           "      --remove-extras       remove files and directories the master file lacks\n"
           "      --dry-run             with --remove-extras: list what would go, remove nothing\n"
           "      --max-remove N        with --remove-extras: remove nothing when more than N would go\n"
           "      --force               with --remove-extras: remove even when the master file was made\n"
           "                            from another tree or matches too little of this one\n"
           "diff: compare master file OLD with the later NEW, no tree read, nothing removed;\n"
           "  the records, report and statuses are a compare's of NEW's tree with OLD;\n"
           "  takes --check, --no-dir-dates, --dots, -r, --format, --json, -q and --progress\n"
           "all:\n"
           "  -q, --quiet               no report on standard output, no progress, no notes\n"
           "      --progress, --no-progress\n"
           "                            a progress line on standard error (default: on a terminal)\n"
           "      --threads N           threads that read directories ahead (0 or 1: none)\n"
           "      --screen              the full-screen status box and key waits\n"
           "      --verbose             say where the working files go, and why there; with\n"
           "                            compare, a checking line for each directory\n"
           "  -h, --help                this help, in any place on the line\n"
           "  -V, --version             the version, in any place on the line\n"
           "\n"
           "Exit status: 0 master file written or no changes; 1 error; 2 changes found,\n"
           "or a master file written without what an unreadable directory holds;\n"
           "4 refused: --keep kept the master file, or --remove-extras removed nothing\n"
           "(--max-remove, or the master file of another tree). See travo(1).\n";
}

// Returns either a command or an error text. The order of the checks decides which message the
// user gets when several things are wrong: the subcommand first, then the options from left to
// right, then the names, then combinations of options.
Parsed parse_command_line(int argc, char** argv) {
    Parsed p;
    // Refusals go through this lambda, which empties the command, so that a caller does not find a
    // half-filled one beside the error.
    auto fail = [&](std::string why) {
        p.command.reset();
        p.error = std::move(why);
        return p;
    };
    // Must come before argv[1] is read, as that is null when no argument was given.
    if (argc < 2) return fail("no subcommand given");
    Command c;
    const std::string first = argv[1];
    if (first == "help") {
        // The word help is strict about what follows, whereas --help and -h in the same place
        // ignore it.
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
    else if (first == "diff")
        c.verb = Verb::Diff;
    else if (!first.empty() && first[0] == '-')
        return fail("an option before the subcommand: " + first + " (the subcommand comes first)");
    else
        return fail("unknown subcommand " + quoted(first));

    // Since the tables hold just this subcommand's options, abbreviations resolve among those
    // alone: "--ch" means --checksum for create and --check for compare.
    const std::vector<option> longs = options_of(c.verb);
    const std::string shorts = letters_of(c.verb);
    std::vector<std::string> positional;
    // getopt_long permutes: options may follow DIR, and "--" ends them.
    int sub_argc = argc - 1;
    // getopt skips element 0 as the program name; shifting by one puts the subcommand there. From
    // here on optind counts in sub_argv, so the helpers must be given that array and not argv.
    char** sub_argv = argv + 1;
    optind = 0;  // a fresh scan: getopt keeps state between calls
    // Stops getopt from printing messages of its own; the error goes back to the caller as text
    // instead.
    opterr = 0;
    // Only noted during the scan, so that help works anywhere on the line. A bad option before or
    // after it still fails first, and if both are given help wins.
    bool help = false, version = false;
    for (;;) {
        int index = -1;
        int opt = getopt_long(sub_argc, sub_argv, shorts.c_str(), longs.data(), &index);
        if (opt == -1) break;
        // Null for an option without an argument, and also for a bare --checksum.
        const char* arg = optarg;
        switch (opt) {
        case 'q': c.quiet = true; break;
        case 'h': help = true; break;
        case 'V': version = true; break;
        // This and --no-progress write the same field, so the later one on the line wins.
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
            // Create knows only -o and compare only -m, so one field serves both and opt is the
            // letter to name. A second master is refused, not silently preferred to the first.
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
            // Tested before the field is set, for create and compare alike: "--forc" would be
            // accepted by getopt, but is refused here with the full name in the message.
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
            // An optional argument has to be attached with "=": in "--checksum xxh128" the option
            // has no argument, so sha256 is used and xxh128 is taken as the directory.
            c.checksum = arg ? digest_of_name(arg) : DigestKind::Sha256;
            // A bare --checksum has just become Sha256, so arg is not null when the message below
            // is built from it.
            if (c.checksum == DigestKind::None)
                return fail(std::string("--checksum takes sha256 or xxh128, not '") + arg + "'");
            break;
        case kNoDirDates: c.no_dir_dates = true; break;
        case kDots: c.dots = true; break;
        case 'r':
            if (c.report) return fail("the report is given twice");
            c.report = arg;
            break;
        case kFormat: {
            const std::string word = arg;
            if (word != "text" && word != "classic") return fail("--format takes text or classic, not " + quoted(word));
            // A repeated --format is accepted and the last one counts, unlike --report and --json,
            // which are refused when given twice.
            c.format = word == "text" ? ReportFormat::Text : ReportFormat::Classic;
            break;
        }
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
            // With LONG_MAX as the limit, only a number that does not fit a long is too large;
            // count_of sees that through errno.
            auto n = count_of(arg, LONG_MAX);
            if (!n) return fail(std::string("--max-remove takes a count, not '") + arg + "'");
            c.max_remove = *n;
            break;
        }
        // getopt returns ':' here, and not '?', because letters_of puts a colon first.
        case ':': return fail("option " + refused_option(sub_argv, sub_argc) + " needs an argument");
        default: return fail(first + " has no option " + refused_option(sub_argv, sub_argc));
        }
    }
    // By now getopt has moved the names behind the options, so they start at optind. After "--" a
    // word such as "-odd" also arrives here as a name.
    for (int i = optind; i < sub_argc; ++i) positional.push_back(sub_argv[i]);
    // Comes before the names and combinations are checked, so "compare a b --help" shows the help
    // instead of complaining about two directories.
    if (help || version) {
        c.verb = help ? Verb::Help : Verb::Version;
        p.command = c;
        return p;
    }
    if (c.verb == Verb::Diff) {
        if (positional.size() != 2)
            return fail("diff compares two master files, OLD and NEW, not " + std::to_string(positional.size()));
        for (const std::string& file : positional)
            if (file.empty() || file == "-")
                return fail("diff reads two master files by name: " +
                            std::string(file.empty() ? "an empty name" : "'-'") + " is not allowed");
        // OLD takes the place of a compare's master file, so the master checks further down apply
        // to it too.
        c.master = positional[0];
        c.new_master = positional[1];
        // The two names are used up; left in place, they would trip the limit of one directory
        // just below.
        positional.clear();
    }
    if (positional.size() > 1) return fail("one directory at most, not " + std::to_string(positional.size()));
    // Without a name c.dir keeps the value it started with; an explicit "" replaces it and is
    // refused next.
    if (!positional.empty()) c.dir = positional[0];
    if (c.dir.empty()) return fail("an empty directory name");
    if (c.master && c.master->empty()) return fail("an empty master file name");
    if (c.master && *c.master == "-")
        return fail("the master file cannot be standard output or input: '-' is not allowed for a master file");
    if (c.report && c.report->empty()) return fail("an empty report file name");
    if (c.json && c.json->empty()) return fail("an empty --json file name");
    // Only two explicit "-" collide here. "--json -" without a --report passes this check.
    if (c.report && c.json && *c.report == "-" && *c.json == "-")
        return fail("the report and --json cannot both go to standard output");
    // Create has a --force of its own that stands alone, hence the test of the verb. When several
    // of these lack --remove-extras, the message names the first in the order tested: --dry-run
    // with --max-remove 5 is reported as --dry-run.
    if ((c.dry_run || c.max_remove || (c.verb == Verb::Compare && c.force)) && !c.remove_extras)
        return fail(std::string(c.dry_run      ? "--dry-run"
                                : c.max_remove ? "--max-remove"
                                               : "--force") +
                    " needs --remove-extras");
    // Only patterns typed on the line are checked here. The files named by --exclude-from are not
    // opened, so just their names are looked at below.
    for (const auto* list : {&c.include, &c.exclude, &c.exclude_dir})
        for (const std::string& pattern : *list)
            if (std::string why = pattern_error(pattern); !why.empty()) return fail(why);
    for (const std::string& file : c.exclude_from)
        if (file.empty()) return fail("an empty --exclude-from file name");
    p.command = c;
    return p;
}

// An empty result means that the pattern can be used; otherwise the result is the message for the
// user.
std::string pattern_error(const std::string& pattern) {
    // A backslash quotes the byte after it; a lone one at the end quotes
    // nothing, and such a pattern matches no name at all (find warns so).
    size_t tail = 0;
    while (tail < pattern.size() && pattern[pattern.size() - 1 - tail] == '\\') ++tail;
    // Backslashes at the end pair off from the left: two are one quoted backslash and pass, while
    // one or three leave a last one with nothing to quote.
    if (tail % 2 == 1)
        return "pattern " + quoted(pattern) + " cannot be used: it ends with a lone backslash, which matches " +
               "nothing; one that ends with '\\\\' matches a name that ends with a backslash";
    // The limit is on the bytes of the pattern as typed, so quoting backslashes and brackets count
    // towards it too.
    if (!pattern.empty() && pattern.find('/') == std::string::npos && pattern.size() <= host::kLongNameMost) return {};
    return "pattern " + quoted(pattern) + " cannot be used: a pattern matches one name, so it is not empty, " +
           "holds no '/' and is at most " + std::to_string(host::kLongNameMost) + " bytes long";
}

}  // namespace travo::linux_cli
