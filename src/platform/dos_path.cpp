#include "platform/dos_path.h"

#include "platform/ascii.h"

namespace travo {

namespace {
bool match_from(std::string_view p, std::string_view n) {
    size_t i = 0;
    while (i < p.size()) {
        if (p[i] == '*') {
            std::string_view rest = p.substr(i + 1);
            for (size_t k = 0; k <= n.size(); ++k)
                if (match_from(rest, n.substr(k))) return true;
            return false;
        }
        if (n.empty()) return false;
        if (p[i] != '?' && upper_char(p[i]) != upper_char(n[0])) return false;
        ++i;
        n.remove_prefix(1);
    }
    return n.empty();
}
}  // namespace

namespace {
bool is_separator(char c) { return c == '\\' || c == '/'; }
}  // namespace

DosPath split_dos_path(std::string_view path) {
    DosPath p;
    if (path.size() >= 2 && path[1] == ':') {
        char c = upper_char(path[0]);
        p.drive = (c >= 'A' && c <= 'Z') ? c - 'A' : 26;  // 26: no such drive
        path.remove_prefix(2);
    }
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) p.rooted = true;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = i;
        while (j < path.size() && !is_separator(path[j])) ++j;
        if (j > i) p.parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return p;
}

size_t last_component_at(std::string_view path) {
    // A byte at a time: a search for either separator asks for each byte
    // whether it is one of the set, in a call of its own, and this runs
    // for every entry of a walk.
    for (size_t cut = path.size(); cut > 0; --cut)
        if (is_separator(path[cut - 1])) return cut;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

std::vector<std::string> apply_parts(std::vector<std::string> base, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!base.empty()) base.pop_back();
            continue;
        }
        base.push_back(part);
    }
    return base;
}

bool find_pattern_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    return match_from(pattern, name);
}

}  // namespace travo
