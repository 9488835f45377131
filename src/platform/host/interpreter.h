// The host's stand-in for the command interpreter. It runs exactly the
// commands the program issues: COPY of one file to another, TYPE of one file,
// and TYPE piped through MORE (the host's pager, started with an argument
// vector). No shell is ever started, so no character of a path changes what runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/host/host_fs.h"

namespace travo::host {

struct Interpreter {
    HostFs& fs;
    std::function<void(std::string_view)> console;  // text at the console cursor
    std::function<void(std::string_view)> out;      // standard output
    std::function<void()> before_program;            // before the pager takes the terminal
    const char* pager = nullptr;                     // $PAGER, or null for "more"

    void run(const std::string& command);
};

}  // namespace travo::host
