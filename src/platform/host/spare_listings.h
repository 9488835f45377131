// Listings a worker read, handed back to it once the walk is done with them:
// the worker reads its next directories into their room, so what a worker
// allocated is reused or freed by that worker, and the walk's thread neither
// frees it nor waits for the heap's lock of another thread to do so.
#pragma once

#include <cstddef>
#include <mutex>

#include "platform/host/dir_reader.h"
#include "platform/host/spsc_ring.h"

namespace travo::host {

class SpareListings {
public:
    // A listing this worker made; freed here when there is no room for it.
    void give_back(Listing&& l);
    // The worker's own: a listing to read into, its room kept; false when
    // none came back. One too large to keep is freed here, on the worker.
    bool take(Listing& out);

    static constexpr size_t kSpares = 16;
    // Room kept of a spare at most: a wide directory's is given up.
    static constexpr size_t kKeptEntries = 4096;
    static constexpr size_t kKeptNames = 64 * 1024;

private:
    std::mutex givers_;  // only the walk's thread gives back, so never waited for
    SpscRing<Listing, kSpares> ring_;
};

// To the worker that made it, when a worker did; else freed.
void give_back(Listing&& l);

}  // namespace travo::host
