#include "compare/diff_properties.h"

#include "platform/platform.h"

namespace travo {

namespace {
// One row a property: the option that asks for it, whether a directory's
// is left out under OPT_EXCLUDE_DS, and whether two recorded values agree.
// A property the master files come to record is one more row.
struct Property {
    OptionFlags option;
    bool directory_time;
    bool (*same)(const MasterEntry& a, const MasterEntry& b);
};

// A size written as 32 bits means the file it lists (listed_size).
constexpr Property kProperties[] = {
    {OPT_SIZE, false, [](const MasterEntry& a, const MasterEntry& b) { return a.listed_size() == b.listed_size(); }},
    {OPT_DATE, true, [](const MasterEntry& a, const MasterEntry& b) { return a.date == b.date; }},
    {OPT_TIME, true, [](const MasterEntry& a, const MasterEntry& b) { return a.time == b.time; }},
    {OPT_MODE, false, [](const MasterEntry& a, const MasterEntry& b) { return a.mode == b.mode; }},
};
}  // namespace

bool same_properties(const RunAsked& asked, const MasterFacts& master, const MasterEntry& before,
                     const MasterEntry& after) {
    const bool directory = before.mode & ATTR_DIRECTORY;
    // Both of travo's own form with their properties: those decide, as in a
    // compare with the tree.
    if (before.props.known && after.props.known) {
        unsigned checks = asked.prop_checks;
        if (directory && (asked.options & OPT_EXCLUDE_DS)) checks &= ~CHECK_TIME;
        return prop_differences(before.props, before.link, before.has_link, after.props, after.link, checks,
                                master.time_step_ns, before.listed_size(), after.listed_size()) == 0;
    }
    for (const Property& p : kProperties) {
        if (!(asked.options & p.option)) continue;
        if (p.directory_time && directory && (asked.options & OPT_EXCLUDE_DS)) continue;
        if (!p.same(before, after)) return false;
    }
    return true;
}

}  // namespace travo
