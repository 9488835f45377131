// The controlling terminal: the virtual screen mirrored with ANSI escape
// sequences, one key read raw, and the bell.
#pragma once

#include <termios.h>

#include <string>

#include "platform/host/virtual_screen.h"

namespace travo::host {

class Terminal {
public:
    // Opens the controlling terminal; without one every operation does nothing.
    // While the program runs, typed keys are not echoed over the screen.
    Terminal();
    ~Terminal();
    bool present() const { return fd_ >= 0; }

    // Brings the terminal up to date with the screen at most every 50 ms,
    // unless forced.
    void update(const VirtualScreen& screen, bool force);
    // Something else wrote to the terminal (standard output, a pager): the
    // next change of the screen repaints it whole.
    void mark_unknown() { unknown_ = true; }
    void read_key();
    void bell();
    // Puts the colours back and ends the mirroring.
    void finish(const VirtualScreen& screen);

private:
    void emit(const std::string& s);

    int fd_ = -1;
    termios saved_{};
    bool echo_off_ = false;
    VirtualScreen sent_;
    bool unknown_ = true;
    long long last_ns_ = 0;
    uint64_t sent_version_ = ~0ULL;
    int sent_col_ = 0, sent_row_ = 0;
};

// ANSI colour sequence for a text attribute (foreground and background).
std::string sgr_of(uint8_t attr);

}  // namespace travo::host
