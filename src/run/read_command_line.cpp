#include <string>

#include "base/pattern_lists.h"
#include "console/fatal.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "run/run_request.h"

namespace travo {

namespace {
// The option letters, upper case: M with X and N, or what a compare takes.
OptionFlags option_bits(const std::string& text) {
    auto has = [&](char letter) { return text.find(letter) != std::string::npos; };
    if (has('M')) return OPT_CREATE | (has('X') ? OPT_SUBTREE : 0) | (has('N') ? OPT_NO_UPDATE : 0);
    struct Letter {
        char letter;
        OptionFlags bit;
    };
    static const Letter kLetters[] = {
        {'S', OPT_SIZE},    {'D', OPT_DATE},    {'T', OPT_TIME},       {'A', OPT_MODE},   {'B', OPT_BATCH},
        {'V', OPT_VERBOSE}, {'W', OPT_NO_DOTS}, {'E', OPT_EXCLUDE_DS}, {'R', OPT_REMOVE},
    };
    OptionFlags bits = 0;
    for (const Letter& l : kLetters) {
        if (!has(l.letter)) continue;
        // E counts only beside D or T, which are tested before it.
        if (l.bit == OPT_EXCLUDE_DS && !(bits & (OPT_DATE | OPT_TIME))) continue;
        bits |= l.bit;
    }
    return bits;
}

// A positional argument in upper case. A form whose host keeps names equal
// but for case apart takes the path as typed, its drive letter in upper
// case: in upper case the path could name the other one of two such names.
std::string positional(const RunAsked& asked, const std::vector<std::string>& args, size_t position) {
    if (position > args.size()) return std::string();
    std::string text = args[position - 1];
    if (!asked.traits().paths_as_typed)
        make_upper(text);
    else if (text.size() >= 2 && text[1] == ':')
        text[0] = upper_char(text[0]);
    return text;
}

bool holds_letter(const std::string& text) {
    for (char ch : text)
        if (upper_char(ch) >= 'A' && upper_char(ch) <= 'Z') return true;
    return false;
}

// Each list's switch, wherever it stands, opens it; a repeated switch adds
// to it. Its items run to the next switch.
void read_lists(const RunAsked& asked, const std::vector<std::string>& args, RunRequest& r) {
    for (size_t l = 0; l < std::size(kPatternLists); ++l) {
        const PatternList& list = kPatternLists[l];
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a.size() < 2 || a[0] != '/' || upper_char(a[1]) != list.letter) continue;
            r.options |= list.option;
            for (size_t j = i + 1; j < args.size() && (args[j].empty() || args[j][0] != '/'); ++j) {
                std::string item = args[j];
                if (!asked.traits().case_sensitive) make_upper(item);
                r.lists[l].push_back(std::move(item));
            }
        }
    }
}
}  // namespace

RunRequest read_command_line(Platform& platform, const RunAsked& asked, std::vector<std::string> args) {
    RunRequest r;
    size_t first = 1;
    if (!args.empty() && args[0][0] == '/') {
        // A host path typed here would be read as option letters, R among
        // them ("/var", "/srv/data"), or M ("/tmp", "/home"). One that
        // exists, asked before the case changes, tells it apart from the
        // letters as they are written ("/SDTA", "/S/D/T"), which name none.
        // A text without a letter ("/", "//") holds no option to misread:
        // it is refused as holding none.
        if (holds_letter(args[0]) && platform.files().names_host_path(args[0])) throw failed(Message::OptionIsHostPath);
        make_upper(args[0]);
        r.options = option_bits(args[0]);
        first = 2;
    } else {
        r.options = OPT_COMPARE_DEFAULTS;
        r.options_stated = false;
    }
    r.search_path = positional(asked, args, first);
    r.master_path = positional(asked, args, first + 1);
    if (r.options & OPT_CREATE) {
        read_lists(asked, args, r);
        return r;
    }
    r.output_path = positional(asked, args, first + 2);
    r.no_output = equal_fold(r.output_path, "/N");
    if (first + 3 <= args.size() && !args[first + 2].empty()) r.fast_drive = args[first + 2][0];
    return r;
}

}  // namespace travo
