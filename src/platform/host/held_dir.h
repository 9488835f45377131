// A directory kept open while its subdirectories are read, so each of them is
// opened by its name relative to it: a deep tree costs no walk from the root
// per directory. Held by the jobs and listings below it, closed with the last
// of them; only so many are held at once, and a directory without one is
// opened by its path as before.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace travo::host {

class HeldDir {
public:
    HeldDir() = default;
    ~HeldDir();
    HeldDir(const HeldDir&) = delete;
    HeldDir& operator=(const HeldDir&) = delete;

    // Keeps fd, a directory open for reading, when there is room for one
    // more and none is kept yet; else closes it.
    void keep(int fd);
    // The descriptor, or -1 while none is kept (not yet, or no room).
    int fd() const { return fd_.load(std::memory_order_acquire); }

    // Descriptors held at once, at most: 24, and a quarter of the
    // process's limit, so the run keeps room for its own files.
    static size_t most();
    static size_t held() { return held_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> fd_{-1};
    static std::atomic<size_t> held_;
};

// The subdirectory at host path `path` of the directory `parent` holds open,
// opened for reading with no link followed at its end: -1 when it cannot be,
// -2 when parent holds none or `path` does not name a child of it by one
// plain name (then the caller opens it by its path).
int open_child(const HeldDir* parent, const std::string& path);

}  // namespace travo::host
