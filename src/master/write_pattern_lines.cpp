#include "master/write_master.h"

#include "base/pattern_lists.h"
#include "platform/text_stream.h"

namespace travo {

void write_pattern_lines(RunState& rs) {
    for (const PatternList& l : kPatternLists) {
        if (!(rs.asked.options & l.option)) continue;
        rs.held.master_fp->write({&l.letter, 1});
        rs.held.master_fp->write("==> ");
        write_pattern_items(rs, rs.asked.*l.head);
    }
}

void write_pattern_items(RunState& rs, const PatternNode* head) {
    for (const PatternNode* n = head->next; n; n = n->next) {
        rs.held.master_fp->write(n->text);
        rs.held.master_fp->write(" ");
    }
    rs.held.master_fp->write("<==\n");
}

}  // namespace travo
