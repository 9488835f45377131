/*
 * Writes each pattern list whose option is set as one line, its letter and "==>" first, "<=="
 * last; an empty list keeps both.
 */
#include "master/write_master.h"

#include "base/pattern_lists.h"
#include "platform/text_stream.h"

namespace travo {

void write_pattern_lines(const RunAsked& asked, TextStream& out) {
    for (const PatternList& l : kPatternLists) {
        if (!(asked.options & l.option)) continue;
        out.write({&l.letter, 1});
        out.write("==> ");
        write_pattern_items(out, asked.*l.head);
    }
}

void write_pattern_items(TextStream& out, const PatternNode* head) {
    // The head node's own text is not written.
    for (const PatternNode* n = head->next; n; n = n->next) {
        out.write(n->text);
        out.write(" ");
    }
    out.write("<==\n");
}

}  // namespace travo
