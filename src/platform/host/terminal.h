// The controlling terminal: the virtual screen mirrored with ANSI escape
// sequences, one key read raw, and the bell.
//
// The screen is shown only on a terminal that can place the cursor, and only
// while this process is in the terminal's foreground process group; anywhere
// else every operation does nothing and a key wait returns at once. Terminal
// modes the program changed are put back at the end and on every signal that
// ends the process, but only while the terminal still has the modes it set.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual_screen.h"

namespace travo::host {

class Terminal {
public:
    // Opens the controlling terminal unless the environment says it cannot
    // place the cursor. While the program runs in its foreground, typed keys
    // are not echoed over the screen.
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The screen is shown on a terminal: one that places the cursor, with this
    // process in its foreground process group.
    bool present() const;

    // Brings the terminal up to date with the screen at most every 50 ms,
    // unless forced.
    void update(const VirtualScreen& screen, bool force);
    // Something else wrote to the terminal (standard output, a pager): the
    // next change of the screen repaints it whole, and until then the cursor
    // stays below that output.
    void mark_unknown(bool line_ended = true);
    // Waits for one key, read raw; a change of the window's size repaints.
    // The terminal's break key (Ctrl-C) is a break, not a key.
    void read_key(const VirtualScreen& screen);
    void bell();
    // Puts the colours and the modes back and ends the mirroring, with the
    // cursor where the next output of the shell does not overwrite anything.
    void finish(const VirtualScreen& screen);

private:
    void emit(const std::string& s);
    void take_modes();
    void query_size();
    // The modes as they were before the key wait, unless another program
    // changed them meanwhile.
    void put_back_after_key(const termios& before, bool quiet);

    int fd_ = -1;
    bool colour_ = true;
    bool modes_tried_ = false;
    VirtualScreen sent_;
    bool unknown_ = true;
    bool foreign_ = false;       // something else wrote last, and the screen has not changed since
    bool foreign_ended_ = true;  // ... ending its last line
    long long last_ns_ = 0;
    uint64_t sent_version_ = ~0ULL;
    int sent_col_ = 0, sent_row_ = 0;
    int cols_ = VirtualScreen::kCols, rows_ = VirtualScreen::kRows;
    // Whether the window is now of another size than the screen was last
    // drawn for.
    bool drawn_for_another_size() const;
};

// Whether fd is a terminal with this process in its foreground process group.
bool foreground_terminal(int fd);

// ANSI sequence for a text attribute: foreground and background colours, or
// without colour only bold for a bright foreground.
std::string sgr_of(uint8_t attr, bool colour = true);

// The bytes that bring a terminal of cols x rows showing `before` (null when
// its contents are unknown) up to `now`, the cursor last. What lies beyond the
// window's edges is left out, so that nothing wraps or scrolls.
std::string paint(const VirtualScreen& now, const VirtualScreen* before, int cols, int rows, bool colour);

// Whether a compiled terminfo entry has ANSI cursor addressing (cup, starting
// with ESC [); nullopt when the bytes are not a terminfo entry.
std::optional<bool> entry_has_ansi_cup(std::string_view entry);
// The terminfo directories of the environment, in search order.
std::vector<std::string> terminfo_dirs();
// Whether a terminal of this type can be driven: not when the type is unset,
// empty or "dumb", nor when its entry in `dirs` lacks ANSI cursor addressing.
// A type without an entry is taken to have it.
bool ansi_addressable(const char* term, const std::vector<std::string>& dirs);

}  // namespace travo::host
