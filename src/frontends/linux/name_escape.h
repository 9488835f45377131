// The one spelling of a Linux name inside the core and in travo's master
// files: every byte that could not stand in a master token or a core path as
// it is becomes '%' and two upper-case hex digits. Names cross the host/core
// boundary through this pair and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace travo::linux_cli {

// Escaped: a byte below 0x21 (blank, tab, newline, any control byte), 0x7F,
// '%', '\' and '/', each byte not part of valid UTF-8 (a lone 0xB0 among
// them), and the first byte of a name that is the end marker in any case or
// the list end "<==". Everything else, valid UTF-8 included, stays as it is.
void escape_name(std::string_view host, std::string& core);
std::string escape_name(std::string_view host);
// Back to the host's bytes; false for anything escape_name never gives: a
// '%' not followed by two upper-case hex digits, an escape of NUL, or a
// byte left as it is that should have been escaped (or the reverse).
bool unescape_name(std::string_view core, std::string& host);
// A path of escaped names joined by '/' in the host's bytes; a component
// that is no escape stays as it is.
std::string host_relative_path(std::string_view path);

}  // namespace travo::linux_cli
