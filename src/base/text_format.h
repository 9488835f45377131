// Text formatting shared by the report, the master file and the screen.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/decimal.h"

namespace travo {

// The formatted-print result as a string; false (and out unchanged) on a
// formatting error.
bool vformat_text(std::string& out, const char* format, va_list ap);
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));


// A path as an operand of a command line: in double quotes where it holds a
// blank, which the command interpreter would otherwise take as two operands.
std::string command_operand(const std::string& path);

}  // namespace travo
