#include <string>

#include "base/ascii.h"
#include "base/pattern_lists.h"
#include "run/entry.h"
#include "console/fatal.h"
#include "tree/patterns.h"

namespace travo {

namespace {
// The tail of a list: a repeated switch adds to the same list.
PatternNode* list_tail(PatternNode* head) {
    while (head->next) head = head->next;
    return head;
}
}  // namespace

void collect_lists(RunState& rs, std::vector<std::string>& args) {
    for (const PatternList& list : kPatternLists) {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a.size() < 2 || a[0] != '/' || upper_char(a[1]) != list.letter) continue;
            rs.options |= list.option;
            PatternNode* tail = list_tail(rs.*list.head);
            for (size_t j = i + 1; j < args.size() && (args[j].empty() || args[j][0] != '/'); ++j) {
                std::string& item = args[j];
                if (!rs.traits().case_sensitive) make_upper(item);
                // A cut pattern would select something else.
                if (item.size() > rs.traits().pattern_limit) fatal(rs, "ERROR - List item too long.");
                // The list line holds items as blank-separated tokens ended
                // by "<==": an item it cannot give back is refused.
                if (item.empty() || item == "<==" || item.find_first_of(" \t\n\v\f\r") != std::string::npos)
                    fatal(rs, "ERROR - Invalid list item.");
                tail = append_pattern(rs, tail, item);
            }
            tail->next = nullptr;
        }
    }
}

}  // namespace travo
