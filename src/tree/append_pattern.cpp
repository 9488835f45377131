/*
 * Adds one pattern to a list in arena memory; tail must be the last node, since its next link is
 * overwritten.
 */
#include "console/fatal.h"
#include "tree/patterns.h"

namespace travo {

PatternNode* append_pattern(Arena& arena, PatternNode* tail, const std::string& text) {
    auto* node = static_cast<PatternNode*>(arena.allocate(sizeof(PatternNode)));
    check_alloc(node);
    node->text = arena.copy_string(text.c_str(), text.size());
    check_alloc(node->text);
    node->next = nullptr;
    tail->next = node;
    return node;
}

}  // namespace travo
