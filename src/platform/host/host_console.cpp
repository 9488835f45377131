/*
 * Draws console calls on an in-memory screen and brings the terminal up to it while the screen is
 * shown. The terminal is opened at its first use by shown_terminal, which gives null when the
 * screen is not shown. Writes and clears refresh it at once; window, cursor and color changes stay
 * on the screen until the next refresh.
 */
#include "platform/host/host_console.h"

#include <cerrno>
#include <ctime>

namespace travo::host {

Terminal* HostConsole::shown_terminal() {
    if (!shown_) return nullptr;
    if (!terminal_) terminal_.emplace();
    return &*terminal_;
}

void HostConsole::changed() {
    if (Terminal* t = shown_terminal()) t->update(screen_, false);
}

void HostConsole::set_window(int left, int top, int right, int bottom) { screen_.set_window(left, top, right, bottom); }

void HostConsole::set_cursor(int col, int row) { screen_.set_cursor(col, row); }

void HostConsole::set_color(int color) { screen_.set_attr(traits_.text_attr(screen_.attr(), color)); }

int HostConsole::color() { return screen_.attr(); }

void HostConsole::write_console(std::string_view text) {
    screen_.write(text);
    changed();
    if (after_write_) after_write_();
}

void HostConsole::clear_screen() {
    if (traits_.clear_whole_screen)
        screen_.clear_all();
    else
        screen_.clear_window();
    changed();
}

void HostConsole::read_key() {
    Terminal* shown = shown_terminal();
    if (!shown) return;
    shown->update(screen_, true);
    shown->read_key(screen_);
}

void HostConsole::tone() {
    Terminal* shown = shown_terminal();
    if (!shown) return;
    shown->update(screen_, true);
    shown->bell();
    timespec ts{0, 100 * 1000 * 1000};
    // A signal ends the sleep early and leaves the rest in ts, so the loop sleeps only that.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

int64_t HostConsole::monotonic_ms() {
    timespec ts{};
    // -1 tells that the clock could not be read.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return -1;
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace travo::host
