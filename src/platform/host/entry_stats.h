// What lstat tells of each name of a directory, asked relative to the one
// open descriptor, in chunks any thread may take: a wide directory read by
// one thread has its entries looked at by all. Each result lands in the
// entry's own slot, so the listing's order does not depend on who asked.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <ctime>
#include <vector>

namespace travo::host {

struct EntryStat {
    int error = 0;  // 0, or the errno of a failed lstat
    mode_t mode = 0;
    off_t size = 0;
    time_t mtime = 0;
    ino_t ino = 0;
    dev_t dev = 0;
    // What travo's own form records of an entry beyond those.
    uid_t uid = 0;
    gid_t gid = 0;
    long mtime_nsec = 0;
};

class EntryStats {
public:
    // The names (NUL-terminated, each name_at[i] bytes into names) of the
    // directory open at fd; all three outlive this.
    EntryStats(int fd, const char* names, const std::vector<size_t>& name_at, std::vector<EntryStat>& out);

    // Takes chunks until none is left; any thread, any number of them at
    // once. Once every call has returned, out holds every entry's. Per
    // entry work of a worker belongs here, beside the lstat.
    void run();
    // Whether every chunk has been taken.
    bool taken() const { return next_.load(std::memory_order_relaxed) >= chunks_; }

    static constexpr size_t kChunk = 256;

private:
    const int fd_;
    const char* const names_;
    const std::vector<size_t>& name_at_;
    std::vector<EntryStat>& out_;
    const size_t chunks_;
    std::atomic<size_t> next_{0};
};

// Where a reader offers a wide directory's lstats to other threads: they
// may call run() from offer() on; once withdraw() returns, none is in it or
// will call it again.
class StatHelpers {
public:
    virtual ~StatHelpers() = default;
    virtual void offer(EntryStats* stats) = 0;
    virtual void withdraw(EntryStats* stats) = 0;
};

}  // namespace travo::host
