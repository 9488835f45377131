#include "run/run_request.h"

#include "base/pattern_lists.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "platform/platform.h"
#include "run/create_master.h"
#include "run/entry.h"
#include "tree/patterns.h"

namespace travo {

namespace {
// The mode line, as the options were given; a compare asked for no
// property is refused there.
void show_mode(Platform& platform, RunHeld& held, const RunRequest& r) {
    if (r.options & OPT_CREATE) {
        show_create_labels(platform, held);
        show_msg(platform, held, SLOT_MODE,
                 (r.options & OPT_SUBTREE) ? "Create subtree master file" : "Create master file");
        if (r.options & OPT_NO_UPDATE) platform.console().write_console(", no update");
        return;
    }
    show_compare_labels(platform);
    if (!r.options_stated) {
        show_msg(platform, held, SLOT_MODE, "Compare size date time mode");
        return;
    }
    show_msg(platform, held, SLOT_MODE, "Compare ");
    const std::pair<OptionFlags, const char*> words[] = {
        {OPT_SIZE, "size "}, {OPT_DATE, "date "}, {OPT_TIME, "time "}, {OPT_MODE, "mode "}};
    for (const auto& [bit, word] : words)
        if (r.options & bit) platform.console().write_console(word);
    if (!(r.options & OPT_ANY_PROPERTY)) {
        show_msg(platform, held, SLOT_MODE, std::string(13, ' '));
        throw failed(Message::NoValidOptions);
    }
}

// A path longer than its field is refused: a cut path would name something else.
const std::string& fitting(const RunAsked& asked, const std::string& path) {
    if (path.size() > asked.traits().path_limit) throw failed(Message::ArgumentTooLong);
    return path;
}

PatternNode* list_tail(PatternNode* head) {
    while (head->next) head = head->next;
    return head;
}

void take_lists(RunAsked& asked, RunHeld& held, const RunRequest& r) {
    for (size_t l = 0; l < std::size(kPatternLists); ++l) {
        PatternNode* tail = list_tail(asked.*kPatternLists[l].head);
        asked.options |= r.options & kPatternLists[l].option;
        for (const std::string& item : r.lists[l]) {
            // A cut pattern would select something else.
            if (item.size() > asked.traits().pattern_limit) throw failed(Message::ListItemTooLong);
            // The list line holds items as blank-separated tokens ended by
            // "<==": an item it cannot give back is refused.
            if (item.empty() || item == "<==" || item.find_first_of(" \t\n\v\f\r") != std::string::npos)
                throw failed(Message::InvalidListItem);
            tail = append_pattern(held.arena, tail, item);
        }
        tail->next = nullptr;
    }
}
}  // namespace

void run_request(RunState& rs, const RunRequest& r) {
    // A list's bit comes with the list it opens.
    rs.asked.options = r.options & ~OPT_ANY_LIST;
    show_mode(*rs.platform, rs.held, r);
    rs.asked.search_path = fitting(rs.asked, r.search_path);
    rs.asked.master_path = fitting(rs.asked, r.master_path);
    rs.platform->files().read_ahead(r.threads);
    if (rs.asked.options & OPT_CREATE) {
        take_lists(rs.asked, rs.held, r);
        create_master(rs);
        return;
    }
    rs.asked.output_path = fitting(rs.asked, r.output_path);
    rs.asked.fast_drive = r.fast_drive;
    run_compare(rs, r.no_output);
}

}  // namespace travo
