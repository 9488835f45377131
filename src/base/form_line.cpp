/*
 * Writes and recognises the line naming a master file's form: master_form_of cuts the second line
 * out of the file's beginning and parse_form_line accepts exactly one word after the keyword.
 */
#include "base/form_line.h"

namespace travo {

namespace {
// With '\r' counted as blank, trimmed also drops what a CR LF line end leaves after the cut at
// '\n'.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}
}  // namespace

std::string form_line(std::string_view form) { return std::string(kFormKeyword) + " " + std::string(form) + "\n"; }

std::optional<std::string> parse_form_line(std::string_view line) {
    line = trimmed(line);
    if (line.substr(0, kFormKeyword.size()) != kFormKeyword) return std::nullopt;
    std::string_view rest = line.substr(kFormKeyword.size());
    // Without this blank, //travo-formX would pass as form X.
    if (rest.empty() || !is_blank(rest.front())) return std::nullopt;
    rest = trimmed(rest);
    for (char c : rest)
        if (is_blank(c)) return std::nullopt;
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

std::optional<std::string> master_form_of(std::string_view head) {
    const size_t first = head.find('\n');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view second = head.substr(first + 1);
    // The keyword alone says the line is one: a form line that names no
    // form is not a file of the system's format either.
    second = second.substr(0, second.find('\n'));
    if (trimmed(second).substr(0, kFormKeyword.size()) != kFormKeyword) return std::nullopt;
    if (auto form = parse_form_line(second)) return form;
    // An empty string, unlike nullopt, tells the caller that the keyword stands there without a
    // usable form; //travo-formX ends here too.
    return std::string();
}

}  // namespace travo
