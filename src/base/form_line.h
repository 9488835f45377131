// The form line of a master file: which form wrote it, where that is not the
// system's own format. It is the second line, right after the header, so a
// reader knows the names' spelling before it reads a pattern or a name; the
// system's own readers, which take no comment there, refuse such a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace travo {

inline constexpr std::string_view kFormKeyword = "//travo-form";

// "//travo-form FORM\n".
std::string form_line(std::string_view form);
// The form a line (without its line end) names; empty when it is not a form
// line, or one with no form or more than one field after the keyword.
std::optional<std::string> parse_form_line(std::string_view line);
// The form named by the master file that begins with `head`: the form line
// right after its header line; empty for a file without one. head need only
// hold the first two lines.
std::optional<std::string> master_form_of(std::string_view head);

}  // namespace travo
