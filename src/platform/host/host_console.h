// The console facet over the host: the 80 x 25 screen the core draws on,
// mirrored to the terminal when the screen is shown there, the key wait and
// the tone. The other facets reach the terminal through it, so that what
// they write to the shell's lines leaves the mirror right.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/form_traits.h"
#include "platform/host/terminal.h"
#include "platform/platform.h"
#include "platform/virtual_screen.h"

namespace travo::host {

class HostConsole final : public Console {
public:
    explicit HostConsole(const FormTraits& traits) : traits_(traits) {}

    void set_window(int left, int top, int right, int bottom) override;
    void set_cursor(int col, int row) override;
    // By the form's rule, which its traits give.
    void set_color(int color) override;
    int color() override;
    void write_console(std::string_view text) override;
    void clear_screen() override;
    void read_key() override;
    void tone() override;
    int64_t monotonic_ms() override;
    std::string help_hint() override { return help_hint_ ? *help_hint_ : Console::help_hint(); }

    // The form's line on how to get help, where it is not the system's.
    void set_help_hint(std::string hint) { help_hint_ = std::move(hint); }
    // Runs after each write to the screen (a progress line counts them).
    void set_after_write(std::function<void()> after) { after_write_ = std::move(after); }
    // The screen is mirrored to the terminal and key waits wait; when off,
    // the terminal is never touched and a key wait returns at once.
    void set_shown(bool shown) { shown_ = shown; }

    VirtualScreen& screen() { return screen_; }
    const VirtualScreen& screen() const { return screen_; }
    // The terminal when the screen is shown on it, opened at the first use;
    // else null.
    Terminal* shown_terminal();
    // The terminal if the run has opened it; null before its first use, so
    // that a run that only writes to standard output (--help, --version)
    // leaves the terminal as it was.
    Terminal* opened_terminal() { return terminal_ ? &*terminal_ : nullptr; }
    // Whether a terminal is open and shows the screen to the user now.
    bool on_terminal() const { return terminal_ && terminal_->present(); }
    // The screen changed: the terminal is brought up to it.
    void changed();

private:
    const FormTraits& traits_;
    VirtualScreen screen_;
    std::optional<Terminal> terminal_;
    bool shown_ = true;
    std::optional<std::string> help_hint_;
    std::function<void()> after_write_;
};

}  // namespace travo::host
