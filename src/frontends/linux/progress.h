// One line on standard error while a run walks a tree: entries read, changes
// so far and the directory being read, cut to the terminal's width, redrawn
// at most ten times a second and cleared at the end.
#pragma once

#include <cstdint>
#include <string>

#include "base/run_state.h"

namespace travo::linux_cli {

// The line itself for a run's counters, at most `width` cells; with the
// bytes read for digests so far where a run takes them.
std::string progress_line(const RunState& rs, size_t width, uint64_t digested = 0);

class Progress {
public:
    Progress(const RunState& rs, int fd) : rs_(rs), fd_(fd) {}
    // Redraws when a tenth of a second has passed since the last time.
    void tick();
    // Takes the line away, so that what follows starts on a clean line.
    void clear();

private:
    size_t width() const;

    const RunState& rs_;
    int fd_;
    long long last_ns_ = 0;
    bool shown_ = false;
};

}  // namespace travo::linux_cli
