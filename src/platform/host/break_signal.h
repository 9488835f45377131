// The break: SIGINT, SIGTERM and SIGHUP are recorded by an async-signal-safe
// handler and handed to the program's break handler at its next platform
// call, as DOS delivers a break during its next call.
#pragma once

#include <csignal>

#include "platform/platform.h"

namespace travo::host {

// False when the signals cannot be taken.
bool install_break_handler(BreakHandler handler);
// Drops pending and further breaks.
void ignore_breaks();
// Runs the installed handler when a break is pending.
void deliver_pending_break();
bool break_pending();

// While a command runs the program ignores the break key, as system() does.
class BreakKeyIgnored {
public:
    BreakKeyIgnored();
    ~BreakKeyIgnored();

private:
    struct ::sigaction saved_;
};

}  // namespace travo::host
