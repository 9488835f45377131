// The three pattern lists, in the order the command line collects them, the
// master file's header and list lines give them and the report shows them.
#pragma once

#include "base/options.h"
#include "base/run_asked.h"

namespace travo {

struct PatternList {
    OptionFlags option;  // set when the list is in use
    char letter;         // of its switch, its header mark and its list line
    const char* report_label;
    PatternNode* RunAsked::*head;
};

inline constexpr PatternList kPatternLists[] = {
    {OPT_INCLUDE, 'I', "Including files : ", &RunAsked::include_list},
    {OPT_EXCLUDE, 'E', "Excluding files : ", &RunAsked::exclude_list},
    {OPT_EXCLUDE_DIRS, 'X', "Excluding directories : ", &RunAsked::exclude_dir_list},
};

}  // namespace travo
