/*
 * Draws a status line over itself on a terminal. tick limits the rate and writes what
 * progress_line builds from the run's live counters; clear erases it. shown_ ties them together:
 * clear does nothing unless a line is up, and the first tick after it draws at once.
 */
#include "frontends/linux/progress.h"

#include <sys/ioctl.h>
#include <time.h>

#include "frontends/linux/json_lines.h"
#include "platform/host/digest.h"
#include "platform/host/host_fs.h"
#include "platform/utf8_cells.h"

namespace travo::linux_cli {

namespace {
// Monotonic, so setting the system clock neither stalls nor hurries the redraws.
long long now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
}  // namespace

std::string progress_line(const RunState& rs, size_t width, uint64_t digested) {
    const Count changes = rs.counts.miscompares + rs.counts.missing + rs.counts.extras;
    std::string line = std::to_string(rs.counts.items);
    line += " entries";
    if (digested > 0) {
        line += ", ";
        // Whole units of 1,048,576 bytes, rounded down: 5,000,000 bytes show as 4.
        line += std::to_string(digested >> 20);
        line += " MB hashed";
    }
    // A create compares nothing, so it has no changes to tell.
    if (!(rs.asked.options & OPT_CREATE)) {
        line += ", ";
        line += std::to_string(changes);
        line += changes == 1 ? " change" : " changes";
    }
    if (!rs.held.walk_dir.empty() && !rs.asked.search_path.empty()) {
        line += "  ";
        line += relative_path(rs.held.walk_dir, rs.asked.search_path);
    }
    // The last column stays free: a terminal that wraps there would scroll.
    std::string cut = fit_cells(line, width > 1 ? width - 1 : 1);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut;
}

size_t Progress::width() const {
    winsize ws{};
    // Asked at each redraw, so a resized window is followed; 80 stands in when the size is unknown
    // or zero.
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

void Progress::tick() {
    const long long now = now_ns();
    if (shown_ && now - last_ns_ < 100000000LL) return;
    last_ns_ = now;
    shown_ = true;
    // Carriage return, the line, and the rest of the old one erased.
    std::string out = "\r";
    out += progress_line(rs_, width(), host::digested_bytes());
    out += "\x1b[K";
    host::write_fully(fd_, out.data(), out.size());
}

void Progress::clear() {
    if (!shown_) return;
    shown_ = false;
    const char erase[] = "\r\x1b[K";
    // The array's closing NUL is left out: 4 of its 5 bytes are sent.
    host::write_fully(fd_, erase, sizeof erase - 1);
}

}  // namespace travo::linux_cli
