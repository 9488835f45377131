#include "master/write_master.h"

#include "base/text_stream.h"

namespace travo {

void write_pattern_lines(RunState& rs) {
    struct List {
        OptionFlags bit;
        char letter;
        const PatternNode* head;
    };
    const List lists[] = {{OPT_INCLUDE, 'I', rs.include_list},
                          {OPT_EXCLUDE, 'E', rs.exclude_list},
                          {OPT_EXCLUDE_DIRS, 'X', rs.exclude_dir_list}};
    for (const List& l : lists) {
        if (!(rs.options & l.bit)) continue;
        rs.master_fp->print("%c%s ", l.letter, "==>");
        write_pattern_items(rs, l.head);
    }
}

void write_pattern_items(RunState& rs, const PatternNode* head) {
    for (const PatternNode* n = head->next; n; n = n->next) rs.master_fp->print("%s ", n->text);
    rs.master_fp->print("%s\n", "<==");
}

}  // namespace travo
