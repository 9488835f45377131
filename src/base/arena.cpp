#include "base/arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace travo {

namespace {
// Blocks grow from small to large: a small run stays small, a large one
// allocates rarely.
constexpr size_t kFirstBlock = 16 << 10;
constexpr size_t kLargestBlock = 1 << 20;

size_t padding(const char* at, size_t align) { return (align - reinterpret_cast<uintptr_t>(at) % align) % align; }
}  // namespace

void* Arena::allocate(size_t size, size_t align) {
    for (;;) {
        if (current_ < blocks_.size()) {
            Block& b = blocks_[current_];
            char* at = b.data.get() + used_;
            const size_t pad = padding(at, align);
            if (pad + size <= b.size - used_) {
                used_ += pad + size;
                return at + pad;
            }
        }
        // The blocks after this one were given back: reuse the next, unless
        // it is too small for the request, which then gets a block of its own.
        const size_t next = current_ < blocks_.size() ? current_ + 1 : 0;
        if (next < blocks_.size() && blocks_[next].size >= size + align) {
            current_ = next;
            used_ = 0;
            continue;
        }
        const size_t grown = std::min(kLargestBlock, kFirstBlock << std::min<size_t>(blocks_.size(), 6));
        const size_t want = std::max(grown, size + align);
        std::unique_ptr<char[]> data(new (std::nothrow) char[want]);
        if (!data) return nullptr;
        try {
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(next), Block{std::move(data), want});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        current_ = next;
        used_ = 0;
    }
}

char* Arena::copy_string(const char* text, size_t length) {
    char* p = static_cast<char*>(allocate(length + 1, 1));
    if (!p) return nullptr;
    std::memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

}  // namespace travo
