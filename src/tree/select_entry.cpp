/*
 * Decides from name and attributes whether an entry is taken: a directory faces only the
 * exclude-directory list, while a file must pass the include list and then miss the exclude list.
 */
#include "platform/ascii.h"
#include "platform/platform.h"
#include "tree/patterns.h"

namespace travo {

namespace {
int any_match(const RunAsked& asked, const std::string& name, const PatternNode* head) {
    const auto match = asked.traits().match;
    // The walk starts behind the head, so a list without patterns matches nothing.
    for (const PatternNode* p = head->next; p; p = p->next)
        if (match ? match(name.c_str(), p->text) : wildcard_match(name.c_str(), p->text)) return 1;
    return 0;
}
}  // namespace

int select_entry(const RunAsked& asked, const std::string& name, unsigned attrib) {
    std::string seen = name;
    if (!asked.traits().case_sensitive) make_upper(seen);
    int result = 1;
    if (attrib & ATTR_DIRECTORY) {
        if ((asked.options & OPT_EXCLUDE_DIRS) && any_match(asked, seen, asked.exclude_dir_list)) result = 0;
        return result;
    }
    // With no pattern behind the include head, result stays 1 and the exclude list alone decides.
    if ((asked.options & OPT_INCLUDE) && asked.include_list->next) result = any_match(asked, seen, asked.include_list);
    if (result && (asked.options & OPT_EXCLUDE) && any_match(asked, seen, asked.exclude_list)) result = 0;
    return result;
}

}  // namespace travo
