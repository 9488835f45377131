/*
 * Writes each list chosen in the options as one line, such as "X==> A B <==", in the kPatternLists
 * order read_pattern_lines follows.
 */
#include "master/write_master.h"

#include "base/pattern_lists.h"
#include "base/text_stream.h"

namespace travo {

void write_pattern_lines(RunState& rs) {
    for (const PatternList& l : kPatternLists) {
        if (!(rs.options & l.option)) continue;
        rs.master_fp->print("%c%s ", l.letter, "==>");
        write_pattern_items(rs, rs.*l.head);
    }
}

void write_pattern_items(RunState& rs, const PatternNode* head) {
    // The head itself carries no item.
    for (const PatternNode* n = head->next; n; n = n->next) rs.master_fp->print("%s ", n->text);
    rs.master_fp->print("%s\n", "<==");
}

}  // namespace travo
