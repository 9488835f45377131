// Memory carved from large blocks and never freed one by one: nodes, names
// and path copies. A walk that is done with a directory gives back what it
// took for it at once, by going back to a mark; the blocks stay for the
// next directory, so a long run touches no more memory than its deepest
// path of listings needs.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace travo {

class Arena {
public:
    // nullptr when memory is exhausted.
    void* allocate(size_t size, size_t align = alignof(std::max_align_t));
    char* copy_string(const char* text, size_t length);

    // Where the next allocation comes from.
    struct Mark {
        size_t block = 0;
        size_t used = 0;
    };
    Mark mark() const { return {current_, used_}; }
    // Everything allocated since the mark is given back; marks are released
    // in the reverse order they were taken.
    void release(const Mark& m) {
        current_ = m.block;
        used_ = m.used;
    }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    std::vector<Block> blocks_;
    size_t current_ = 0;  // the block allocations come from; blocks_.size() when none
    size_t used_ = 0;     // of it
};

}  // namespace travo
