// Memory that lives until the run ends: nodes, names and path copies are
// carved from large blocks and never freed one by one.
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

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    size_t left_ = 0;
};

}  // namespace travo
