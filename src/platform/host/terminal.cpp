#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/host/break_signal.h"
#include "platform/host/host_fs.h"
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

// Every flag and control character the program ever changes.
constexpr tcflag_t kLocal = ECHO | ECHOCTL | ICANON | ISIG | IEXTEN;
constexpr tcflag_t kInput = IXON | ICRNL;

// The modes the program changed, kept where a signal handler can reach them.
struct Modes {
    int fd = -1;
    termios base{};      // the modes before the change
    termios expected{};  // the modes set, as the terminal reported them back
    volatile sig_atomic_t owned = 0;
};
Modes g_modes;
volatile sig_atomic_t g_resized = 0;

// Signals whose default action ends the process.
constexpr int kFatal[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                          SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGIO,   SIGPWR};

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Async-signal-safe. Puts back what the program changed, only while nobody
// else has changed the modes since; from a background process too, since the
// modes are still the program's own then.
void restore_modes() {
    if (!g_modes.owned) return;
    g_modes.owned = 0;
    termios now;
    if (tcgetattr(g_modes.fd, &now) != 0 || !same_modes(now, g_modes.expected)) return;
    now.c_lflag = (now.c_lflag & ~kLocal) | (g_modes.base.c_lflag & kLocal);
    now.c_iflag = (now.c_iflag & ~kInput) | (g_modes.base.c_iflag & kInput);
    now.c_cc[VMIN] = g_modes.base.c_cc[VMIN];
    now.c_cc[VTIME] = g_modes.base.c_cc[VTIME];
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    // Keys typed while nothing echoed them do not go on to the shell.
    tcsetattr(g_modes.fd, TCSAFLUSH, &now);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

extern "C" void on_fatal_signal(int sig) {
    int saved = errno;
    restore_modes();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered when the handler returns
    errno = saved;
}

extern "C" void on_resize(int) { g_resized = 1; }

// The fatal signals the process has left at their default action restore the
// terminal before they end it. Breaks stay with the break handler.
void hook_fatal_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFatal) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO))
            sigaction(sig, &sa, nullptr);
    }
}

void unhook_fatal_signals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : kFatal) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == on_fatal_signal) sigaction(sig, &dfl, nullptr);
    }
}

// No signal handler sees the modes half changed.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// Sets the modes and records them as the program's own.
bool set_modes(int fd, const termios& want, int when) {
    if (tcsetattr(fd, when, &want) != 0) return false;
    termios got;
    if (tcgetattr(fd, &got) != 0) return false;
    g_modes.fd = fd;
    g_modes.expected = got;
    g_modes.owned = 1;
    return true;
}

std::string cursor_to(int col, int row, int cols, int rows) {
    return "\x1b[" + std::to_string(std::min(row, rows)) + ';' + std::to_string(std::min(col, cols)) + 'H';
}

bool foreground(int fd) { return fd >= 0 && tcgetpgrp(fd) == getpgrp(); }
}  // namespace

bool foreground_terminal(int fd) { return isatty(fd) && foreground(fd); }

std::string sgr_of(uint8_t attr, bool colour) {
    if (!colour) return attr & 0x08 ? "\x1b[0;1m" : "\x1b[0m";
    int fg = attr & 0x0f, bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0;";
    s += std::to_string(fg >= 8 ? 90 + kAnsi[fg - 8] : 30 + kAnsi[fg]);
    s += ';';
    s += std::to_string(40 + kAnsi[bg]);
    s += 'm';
    return s;
}

std::string paint(const VirtualScreen& now, const VirtualScreen* before, int cols, int rows, bool colour) {
    std::string out;
    if (!before) out = "\x1b[H\x1b[2J";
    int attr = -1, at_col = -1, at_row = -1;
    int last_col = std::min(cols, VirtualScreen::kCols), last_row = std::min(rows, VirtualScreen::kRows);
    for (int r = 1; r <= last_row; ++r) {
        for (int c = 1; c <= last_col; ++c) {
            const Cell& cell = now.cell(c, r);
            if (cell.width == 0) continue;  // drawn with the character before it
            bool wide = cell.width == 2;
            if (before && cell == before->cell(c, r) && (!wide || now.cell(c + 1, r) == before->cell(c + 1, r)))
                continue;
            if (r != at_row || c != at_col) out += "\x1b[" + std::to_string(r) + ';' + std::to_string(c) + 'H';
            if (cell.attr != attr) {
                out += sgr_of(cell.attr, colour);
                attr = cell.attr;
            }
            // Half a wide character at the window's edge would wrap.
            bool fits = !wide || c < last_col;
            if (fits) {
                append_utf8(out, cell.ch);
                if (cell.mark) append_utf8(out, cell.mark);
            } else {
                out += ' ';
            }
            at_row = r;
            at_col = c + (fits ? cell.width : 1);
        }
    }
    out += cursor_to(now.cursor_col(), now.cursor_row(), cols, rows);
    return out;
}

std::optional<bool> entry_has_ansi_cup(std::string_view e) {
    auto u16 = [&](size_t at) -> int {
        return at + 2 > e.size() ? -1 : static_cast<unsigned char>(e[at]) | static_cast<unsigned char>(e[at + 1]) << 8;
    };
    int magic = u16(0);
    if (magic != 0432 && magic != 01036) return std::nullopt;
    int names = u16(2), bools = u16(4), nums = u16(6), strings = u16(8), table_size = u16(10);
    if (names < 0 || bools < 0 || nums < 0 || strings < 0 || table_size < 0) return std::nullopt;
    constexpr int kCup = 10;  // index of cursor_address among the string capabilities
    if (strings <= kCup) return false;
    size_t offsets = 12 + static_cast<size_t>(names) + static_cast<size_t>(bools);
    offsets += offsets & 1;
    offsets += static_cast<size_t>(nums) * (magic == 01036 ? 4 : 2);
    size_t table = offsets + 2 * static_cast<size_t>(strings);
    int cup = u16(offsets + 2 * kCup);
    if (cup < 0) return std::nullopt;
    if (cup >= 0x8000) return false;  // absent or cancelled
    size_t at = table + static_cast<size_t>(cup);
    if (cup + 2 > table_size || at + 2 > e.size()) return std::nullopt;
    return e[at] == '\x1b' && e[at + 1] == '[';
}

std::vector<std::string> terminfo_dirs() {
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TERMINFO"); t && *t) dirs.emplace_back(t);
    if (const char* h = std::getenv("HOME"); h && *h) dirs.push_back(std::string(h) + "/.terminfo");
    if (const char* list = std::getenv("TERMINFO_DIRS"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            size_t cut = rest.find(':');
            std::string_view d = rest.substr(0, cut);
            if (!d.empty()) dirs.emplace_back(d);
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        }
    }
    for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        dirs.emplace_back(d);
    return dirs;
}

bool ansi_addressable(const char* term, const std::vector<std::string>& dirs) {
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return false;
    if (std::strchr(term, '/') || std::strcmp(term, ".") == 0 || std::strcmp(term, "..") == 0) return true;
    static const char kHex[] = "0123456789abcdef";
    unsigned char first = static_cast<unsigned char>(term[0]);
    std::string letter(1, term[0]);
    std::string hex{kHex[first >> 4], kHex[first & 0x0f]};
    for (const std::string& dir : dirs) {
        for (const std::string& sub : {letter, hex}) {
            std::ifstream in(dir + "/" + sub + "/" + term, std::ios::binary);
            if (!in) continue;
            std::string entry(32768, '\0');
            in.read(entry.data(), static_cast<std::streamsize>(entry.size()));
            entry.resize(static_cast<size_t>(in.gcount()));
            if (auto has = entry_has_ansi_cup(entry)) return *has;
        }
    }
    return true;
}

Terminal::Terminal() {
    const char* no_colour = std::getenv("NO_COLOR");
    colour_ = !(no_colour && *no_colour);
    if (!ansi_addressable(std::getenv("TERM"), terminfo_dirs())) return;
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0 && !isatty(fd_)) {
        ::close(fd_);
        fd_ = -1;
    }
    if (foreground(fd_)) take_modes();
}

Terminal::~Terminal() {
    if (fd_ < 0) return;
    restore_modes();
    unhook_fatal_signals();
    ::close(fd_);
}

bool Terminal::present() const { return foreground(fd_); }

// Typed keys are not echoed over the screen. Taken once, in the foreground.
void Terminal::take_modes() {
    if (modes_tried_) return;
    modes_tried_ = true;
    termios base;
    if (tcgetattr(fd_, &base) != 0) return;
    termios quiet = base;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOCTL));
    SignalsHeld held;
    g_modes.base = base;
    if (set_modes(fd_, quiet, TCSANOW)) hook_fatal_signals();
}

void Terminal::emit(const std::string& s) { write_fully(fd_, s.data(), s.size()); }

void Terminal::query_size() {
    winsize ws{};
    int cols = VirtualScreen::kCols, rows = VirtualScreen::kRows;
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    if (cols != cols_ || rows != rows_) unknown_ = true;
    cols_ = cols;
    rows_ = rows;
}

bool Terminal::drawn_for_another_size() const {
    winsize ws{};
    return ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
           (ws.ws_col != cols_ || ws.ws_row != rows_);
}

void Terminal::update(const VirtualScreen& screen, bool force) {
    if (fd_ < 0) return;
    bool cells = screen.version() != sent_version_;
    bool cursor = screen.cursor_col() != sent_col_ || screen.cursor_row() != sent_row_;
    if (!cells && !cursor) return;
    long long now = now_ns();
    if (!force && now - last_ns_ < kInterval) return;
    if (!foreground(fd_)) {
        unknown_ = true;  // the shell has written meanwhile
        return;
    }
    take_modes();
    last_ns_ = now;
    query_size();
    if (!cells && foreign_) return;  // the cursor stays below the other output
    std::string out;
    if (cells) {
        out = paint(screen, unknown_ ? nullptr : &sent_, cols_, rows_, colour_);
        sent_ = screen;
        sent_version_ = screen.version();
        unknown_ = false;
        foreign_ = false;
    } else {
        out = cursor_to(screen.cursor_col(), screen.cursor_row(), cols_, rows_);
    }
    sent_col_ = screen.cursor_col();
    sent_row_ = screen.cursor_row();
    emit(out);
}

void Terminal::mark_unknown(bool line_ended) {
    unknown_ = true;
    foreign_ = true;
    foreign_ended_ = line_ended;
}

void Terminal::read_key(const VirtualScreen& screen) {
    if (!present()) return;
    take_modes();
    termios before;
    if (tcgetattr(fd_, &before) != 0) return;
    // Still in the program's quiet mode: afterwards back to it, else back to
    // whatever the terminal had.
    bool quiet = g_modes.owned && same_modes(before, g_modes.expected);
    termios raw = before;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    {
        SignalsHeld held;
        if (!quiet) g_modes.base = before;
        // Only this key, not what was typed before the prompt.
        if (!set_modes(fd_, raw, TCSAFLUSH)) return;
        hook_fatal_signals();
    }
    struct sigaction sa {
    }, old_winch{};
    sa.sa_handler = on_resize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the read returns and the screen is repainted
    g_resized = 0;
    // A resize is taken only inside the wait itself (ppoll lets it in), so
    // one that comes between the look at the size and the wait is not lost;
    // one that came before the handler, while the prompt was drawn, shows
    // as a size other than the one drawn for.
    sigset_t winch, outside;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &outside);
    sigset_t during = outside;
    sigdelset(&during, SIGWINCH);
    sigaction(SIGWINCH, &sa, &old_winch);
    auto repaint = [&] {
        if (foreign_) return;  // what the other output left stays as it is
        sent_version_ = ~0ULL;
        unknown_ = true;
        update(screen, true);
    };
    char buf[16];
    ssize_t n = 0;
    for (;;) {
        if (drawn_for_another_size()) repaint();
        // One key: a key that sends a sequence arrives in one read.
        // A break ends the wait too; it is delivered on return.
        pollfd key{fd_, POLLIN, 0};
        if (ppoll(&key, 1, nullptr, &during) >= 0) {
            n = ::read(fd_, buf, sizeof buf);
            if (n >= 0 || errno != EINTR) break;
        } else {
            n = -1;
        }
        if (errno != EINTR || !g_resized || break_pending() || !foreground(fd_)) break;
        g_resized = 0;
        repaint();
    }
    sigaction(SIGWINCH, &old_winch, nullptr);
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    // The raw read takes the break key as a byte; where the terminal's own
    // settings make it a break, it is one, as at every other point of a run.
    const bool break_key = n == 1 && (before.c_lflag & ISIG) && before.c_cc[VINTR] != _POSIX_VDISABLE &&
                           static_cast<cc_t>(buf[0]) == before.c_cc[VINTR];
    put_back_after_key(before, quiet);
    if (break_key) raise(SIGINT);
}

void Terminal::put_back_after_key(const termios& before, bool quiet) {
    SignalsHeld held;
    termios after;
    if (!g_modes.owned || tcgetattr(fd_, &after) != 0 || !same_modes(after, g_modes.expected)) {
        g_modes.owned = 0;  // someone else changed the modes meanwhile: they are theirs now
        return;
    }
    if (!quiet) {
        restore_modes();
        return;
    }
    termios back = after;
    back.c_lflag = (back.c_lflag & ~kLocal) | (before.c_lflag & kLocal);
    back.c_iflag = (back.c_iflag & ~kInput) | (before.c_iflag & kInput);
    back.c_cc[VMIN] = before.c_cc[VMIN];
    back.c_cc[VTIME] = before.c_cc[VTIME];
    set_modes(fd_, back, TCSAFLUSH);
}

void Terminal::bell() {
    if (present()) emit("\a");
}

void Terminal::finish(const VirtualScreen& screen) {
    if (fd_ < 0) return;
    if (present()) {
        update(screen, true);
        std::string out;
        if (foreign_) {
            if (!foreign_ended_) out += "\r\n";
        } else if (screen.cursor_row() > rows_) {
            // The cursor's row lies beyond the window: the shell's next line
            // comes below the part shown.
            out += "\r\n";
        }
        out += "\x1b[0m";
        emit(out);
    }
    restore_modes();
    unhook_fatal_signals();
}

}  // namespace travo::host
