#include "platform/host/held_dir.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace travo::host {

std::atomic<size_t> HeldDir::held_{0};

HeldDir::~HeldDir() {
    if (const int f = fd_.load(std::memory_order_relaxed); f >= 0) {
        ::close(f);
        held_.fetch_sub(1, std::memory_order_relaxed);
    }
}

size_t HeldDir::most() {
    static const size_t limit = [] {
        rlimit r{};
        // Few enough that the process's table of descriptors need not
        // grow: growing it while threads share it waits for every core.
        if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return size_t{24};
        return std::min<size_t>(24, static_cast<size_t>(r.rlim_cur) / 4);
    }();
    return limit;
}

void HeldDir::keep(int fd) {
    if (fd < 0) return;
    // One descriptor at most: a second reader of the directory (the walk,
    // where a worker's listing came too late) keeps its own closed.
    int none = -1;
    if (held_.fetch_add(1, std::memory_order_relaxed) >= most() ||
        !fd_.compare_exchange_strong(none, fd, std::memory_order_release, std::memory_order_relaxed)) {
        held_.fetch_sub(1, std::memory_order_relaxed);
        ::close(fd);
    }
}

int open_child(const HeldDir* parent, const std::string& path) {
    const int at = parent ? parent->fd() : -1;
    if (at < 0) return -2;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return -2;
    const char* name = path.c_str() + slash + 1;
    if (!*name || (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])))) return -2;
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace travo::host
