/*
 * Turns the option letters into bits of rs.options and echoes the chosen mode on the status
 * screen. An M selects creating and returns early, so the compare letters are then never looked
 * at. Otherwise a table is walked in its own order, and a run left without a property to compare
 * ends in fatal.
 */
#include <string>

#include "platform/platform.h"
#include "console/status_screen.h"
#include "run/entry.h"
#include "console/fatal.h"

namespace travo {

void parse_options(RunState& rs, const std::string& text) {
    Console& console = rs.platform->console();
    // Position and repeats do not matter and unknown letters are ignored, but case counts: "m"
    // does not find M.
    auto has = [&](char letter) { return text.find(letter) != std::string::npos; };
    if (has('M')) {
        show_create_labels(rs);
        rs.options |= OPT_CREATE;
        if (has('X')) {
            rs.options |= OPT_SUBTREE;
            show_msg(rs, SLOT_MODE, "Create subtree master file");
        } else {
            show_msg(rs, SLOT_MODE, "Create master file");
        }
        if (has('N')) {
            rs.options |= OPT_NO_UPDATE;
            console.write_console(", no update");
        }
        return;
    }
    show_compare_labels(rs);
    show_msg(rs, SLOT_MODE, "Compare ");
    struct Letter {
        char letter;
        OptionFlags bit;
        const char* word;
    };
    // This order, not the user's, decides: "ED" still sets E because D comes first here, and "DS"
    // is echoed as "size date ".
    static const Letter kLetters[] = {
        {'S', OPT_SIZE, "size "}, {'D', OPT_DATE, "date "},    {'T', OPT_TIME, "time "},
        {'A', OPT_MODE, "mode "}, {'B', OPT_BATCH, nullptr},   {'V', OPT_VERBOSE, nullptr},
        {'W', OPT_NO_DOTS, nullptr}, {'E', OPT_EXCLUDE_DS, nullptr}, {'R', OPT_REMOVE, nullptr},
    };
    for (const Letter& l : kLetters) {
        if (!has(l.letter)) continue;
        // E counts only beside D or T, which are tested before it.
        if (l.bit == OPT_EXCLUDE_DS && !(rs.options & (OPT_DATE | OPT_TIME))) continue;
        rs.options |= l.bit;
        if (l.word) console.write_console(l.word);
    }
    if (!(rs.options & OPT_ANY_PROPERTY)) {
        show_msg(rs, SLOT_MODE, std::string(13, ' '));
        fatal(rs, "ERROR - No valid options specified.");
    }
}

}  // namespace travo
