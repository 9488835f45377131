// The host's stand-in for the command interpreter. It runs exactly the
// commands the program issues: COPY of one file to another, TYPE of one file,
// and TYPE piped through MORE (the host's pager, started with an argument
// vector, only where it may take the terminal: else the file is typed). No
// shell is ever started, so no character of a path changes what runs.
// Operands are split at blanks outside double quotes, as the system's command
// interpreter takes a quoted path that holds a blank; a line with an open
// quote is refused.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/host/host_fs.h"

namespace travo::host {

struct Interpreter {
    HostFs& fs;
    std::function<void(std::string_view)> console;  // text at the console cursor
    std::function<bool(std::string_view)> out;      // standard output; false when it fails
    std::function<void()> before_program;           // before the pager takes the terminal
    const char* pager = nullptr;                    // $PAGER, or null for "more"
    std::function<void(std::string_view)> err;      // one line of standard error
    // Whether the pager may be started: standard output is a terminal with
    // this process in its foreground. Unset: it may not.
    std::function<bool()> may_page;

    void run(const std::string& command);
};

}  // namespace travo::host
