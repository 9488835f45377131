/*
 * Decides by name patterns whether an entry is taken. Directories meet only the directory
 * exclusions; files must pass the include list and then the exclude list, so an exclusion wins.
 */
#include "base/ascii.h"
#include "platform/platform.h"
#include "tree/patterns.h"

namespace travo {

namespace {
int any_match(const std::string& upper, const PatternNode* head) {
    for (const PatternNode* p = head->next; p; p = p->next)
        if (wildcard_match(upper.c_str(), p->text)) return 1;
    return 0;
}
}  // namespace

int select_entry(RunState& rs, const std::string& name, unsigned attrib) {
    std::string upper = name;
    make_upper(upper);
    int result = 1;
    if (attrib & ATTR_DIRECTORY) {
        if ((rs.options & OPT_EXCLUDE_DIRS) && any_match(upper, rs.exclude_dir_list)) result = 0;
        return result;
    }
    // An include list without patterns lets every file through rather than none.
    if ((rs.options & OPT_INCLUDE) && rs.include_list->next) result = any_match(upper, rs.include_list);
    if (result && (rs.options & OPT_EXCLUDE) && any_match(upper, rs.exclude_list)) result = 0;
    return result;
}

}  // namespace travo
