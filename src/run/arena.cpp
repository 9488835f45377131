/*
 * Hands out memory by moving a pointer through blocks of at least 1 << 20 bytes, kept in blocks_;
 * null means no block could be had.
 */
#include "run/arena.h"

#include <cstring>
#include <new>

namespace travo {

namespace {
constexpr size_t kBlock = 1 << 20;
}

void* Arena::allocate(size_t size, size_t align) {
    size_t pad = (align - reinterpret_cast<uintptr_t>(at_) % align) % align;
    if (at_ == nullptr || pad + size > left_) {
        // The extra align bytes leave room for any padding; what remained of the previous block is
        // given up.
        size_t want = size + align > kBlock ? size + align : kBlock;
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
