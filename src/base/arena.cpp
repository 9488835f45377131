#include "base/arena.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace travo {

namespace {
// Blocks grow from small to large: a small run stays small, a large one
// allocates rarely.
constexpr size_t kFirstBlock = 16 << 10;
constexpr size_t kLargestBlock = 1 << 20;
}

void* Arena::allocate(size_t size, size_t align) {
    size_t pad = (align - reinterpret_cast<uintptr_t>(at_) % align) % align;
    if (at_ == nullptr || pad + size > left_) {
        size_t grown = std::min(kLargestBlock, kFirstBlock << std::min<size_t>(blocks_.size(), 6));
        size_t want = size + align > grown ? size + align : grown;
        char* block = new (std::nothrow) char[want];
        if (!block) return nullptr;
        blocks_.emplace_back(block);
        at_ = block;
        left_ = want;
        pad = (align - reinterpret_cast<uintptr_t>(at_) % align) % align;
    }
    void* p = at_ + pad;
    at_ += pad + size;
    left_ -= pad + size;
    return p;
}

char* Arena::copy_string(const char* text, size_t length) {
    char* p = static_cast<char*>(allocate(length + 1, 1));
    if (!p) return nullptr;
    std::memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

}  // namespace travo
