#include "console/fatal.h"
#include "tree/patterns.h"

namespace travo {

PatternNode* append_pattern(RunState& rs, PatternNode* tail, const std::string& text) {
    auto* node = static_cast<PatternNode*>(rs.held.arena.allocate(sizeof(PatternNode)));
    check_alloc(rs, node);
    node->text = rs.held.arena.copy_string(text.c_str(), text.size());
    check_alloc(rs, node->text);
    node->next = nullptr;
    tail->next = node;
    return node;
}

}  // namespace travo
