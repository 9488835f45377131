// Text formatting shared by the report, the master file and the screen.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace travo {

// The formatted-print result as a string; false (and out unchanged) on a
// formatting error.
bool vformat_text(std::string& out, const char* format, va_list ap);
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Digits of v right-aligned in at least `width` columns, filled with `fill`
// ("%*ld" or "%0*ld"), without a formatted print for every entry of a tree.
void append_number(std::string& out, int64_t v, size_t width, char fill);

// A path as an operand of a command line: in double quotes where it holds a
// blank, which the command interpreter would otherwise take as two operands.
std::string command_operand(const std::string& path);

}  // namespace travo
