// What lstat tells of each name of a directory, asked relative to the one
// open descriptor, in chunks any thread may take: a wide directory read by
// one thread has its entries looked at by all, while its reader still reads
// the names that follow. Each result lands in the entry's own slot, so the
// listing's order does not depend on who asked.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
    // The names of the directory open at fd, which outlives this.
    explicit EntryStats(int fd) : fd_(fd) {}
    EntryStats(const EntryStats&) = delete;
    EntryStats& operator=(const EntryStats&) = delete;

    // The reader's: the next name; each chunk is offered as it fills.
    void add(std::string_view name);
    // The reader's: no names follow.
    void close();
    // Takes chunks until none is left and the reader has closed; any
    // thread, any number of them at once. Once every call has returned, at()
    // holds every entry's. Per entry work of a worker belongs here, beside
    // the lstat.
    void run();
    // Whether nothing is left for another thread to take.
    bool taken() const { return taken_.load(std::memory_order_acquire); }
    // The entry added i-th; once closed and every run() has returned.
    const EntryStat& at(size_t i) const { return chunks_[i / kChunk]->out[i % kChunk]; }

    static constexpr size_t kChunk = 256;
    // Results are kept in blocks of this many chunks, each large enough to
    // be a mapping of its own: given back to the system when the directory
    // is done, not left in the heap.
    static constexpr size_t kChunksABlock = 64;

private:
    struct Chunk {
        std::string names;  // one after another, each with its NUL; freed once looked at
        EntryStat* out = nullptr;
        size_t count = 0;
    };
    void stat(Chunk& c);
    // With mu_ held: whether all is taken, seen by taken() with no lock.
    void note_taken();

    const int fd_;
    std::unique_ptr<Chunk> filling_;                    // the reader's, not offered yet
    size_t made_ = 0;                                   // chunks the reader began
    std::vector<std::unique_ptr<EntryStat[]>> blocks_;  // the reader's
    std::mutex mu_;                                     // the chunks offered and taken; held for a pointer's move
    std::condition_variable more_;                      // a chunk offered, or the reader closed
    std::vector<std::unique_ptr<Chunk>> chunks_;
    size_t next_ = 0;  // the first chunk not taken
    size_t waiting_ = 0;
    bool closed_ = false;
    std::atomic<bool> taken_{false};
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
