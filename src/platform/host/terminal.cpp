#include "platform/host/terminal.h"

#include "platform/host/host_fs.h"

#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/utf8_cells.h"

namespace travo::host {

namespace {
long long now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}
constexpr long long kInterval = 50LL * 1000 * 1000;
// DOS colour order to ANSI colour order.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

std::string sgr_of(uint8_t attr) {
    int fg = attr & 0x0f, bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0;";
    s += std::to_string(fg >= 8 ? 90 + kAnsi[fg - 8] : 30 + kAnsi[fg]);
    s += ';';
    s += std::to_string(40 + kAnsi[bg]);
    s += 'm';
    return s;
}

Terminal::Terminal() {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0 && !isatty(fd_)) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0 && tcgetattr(fd_, &saved_) == 0) {
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOCTL));
        echo_off_ = tcsetattr(fd_, TCSANOW, &quiet) == 0;
    }
}

Terminal::~Terminal() {
    if (fd_ < 0) return;
    // Keys typed while nothing echoed them do not go on to the shell.
    if (echo_off_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    ::close(fd_);
}

void Terminal::emit(const std::string& s) { write_fully(fd_, s.data(), s.size()); }

void Terminal::update(const VirtualScreen& screen, bool force) {
    if (fd_ < 0) return;
    bool cells = screen.version() != sent_version_;
    bool cursor = screen.cursor_col() != sent_col_ || screen.cursor_row() != sent_row_;
    if (!cells && !cursor) return;
    long long now = now_ns();
    if (!force && now - last_ns_ < kInterval) return;
    last_ns_ = now;
    std::string out;
    if (cells) {
        if (unknown_) out = "\x1b[H\x1b[2J";
        int attr = -1, at_col = -1, at_row = -1;
        for (int r = 1; r <= VirtualScreen::kRows; ++r) {
            for (int c = 1; c <= VirtualScreen::kCols; ++c) {
                const Cell& cell = screen.cell(c, r);
                if (!unknown_ && cell == sent_.cell(c, r)) continue;
                if (r != at_row || c != at_col) out += "\x1b[" + std::to_string(r) + ';' + std::to_string(c) + 'H';
                if (cell.attr != attr) {
                    out += sgr_of(cell.attr);
                    attr = cell.attr;
                }
                append_utf8(out, cell.ch);
                at_row = r;
                at_col = c + 1;
            }
        }
        sent_ = screen;
        sent_version_ = screen.version();
        unknown_ = false;
    }
    out += "\x1b[" + std::to_string(screen.cursor_row()) + ';' + std::to_string(screen.cursor_col()) + 'H';
    sent_col_ = screen.cursor_col();
    sent_row_ = screen.cursor_row();
    emit(out);
}

void Terminal::read_key() {
    if (fd_ < 0) return;
    termios saved;
    if (tcgetattr(fd_, &saved) != 0) return;
    // Only this key, not what was typed before the prompt.
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSAFLUSH, &raw);
    char buf[16];
    // One key: a key that sends a sequence arrives in one read.
    // A signal ends the wait too; the break is delivered on return.
    (void)!::read(fd_, buf, sizeof buf);
    tcsetattr(fd_, TCSAFLUSH, &saved);
}

void Terminal::bell() {
    if (fd_ >= 0) emit("\a");
}

void Terminal::finish(const VirtualScreen& screen) {
    if (fd_ < 0) return;
    update(screen, true);
    emit("\x1b[0m");
    if (echo_off_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    echo_off_ = false;
}

}  // namespace travo::host
