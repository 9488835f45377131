// Directories read ahead of a walk by worker threads. The walk stays
// sequential: while it works on one directory, the workers already read the
// directories it will reach next, in the order it will reach them (its
// subdirectories, deepest first), and the walk takes each listing when it
// gets there. Memory stays bounded: a window of directories, and of entries
// read but not yet taken.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <pthread.h>
#include <vector>

#include "platform/host/dir_reader.h"

namespace travo::host {

class ReadAhead {
public:
    // Up to `workers` threads reading with the rule, each on a small stack;
    // as many as the system lets start (perhaps none: see workers()).
    ReadAhead(int workers, NameRule rule, PseudoFs pseudo);
    size_t workers() const { return threads_.size(); }
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The walk will reach these directories next, in this order, before any
    // it was told of earlier.
    void expect(const std::vector<std::string>& dirs);
    // The listing of dir when a worker has read it or is reading it (then
    // waits for it); nullopt when the walk must read it itself. What was
    // expected before dir is not needed any more and is dropped.
    std::optional<RawListing> take(const std::string& dir);
    // Stops and joins the workers; nothing is read after.
    void stop();

    // How many directories and entries may wait for the walk at once.
    static constexpr size_t kWindow = 256;
    static constexpr size_t kEntryBudget = 1 << 20;

private:
    enum class State { Waiting, Reading, Read };
    struct Job {
        std::string dir;
        State state = State::Waiting;
        RawListing listing;
    };
    void work();

    const NameRule rule_;
    const PseudoFs pseudo_;
    std::mutex mu_;
    std::condition_variable wake_;  // workers: a job to read, or stop
    std::condition_variable done_;  // the walk: a job read
    std::deque<Job> jobs_;          // in the order the walk will reach them
    size_t entries_read_ = 0;       // held by read jobs not yet taken
    bool stopping_ = false;
    std::vector<pthread_t> threads_;
};

// Worker threads from TRAVO_THREADS, else the cores, at most 8; 1 or fewer
// reads sequentially.
int read_ahead_threads();

}  // namespace travo::host
