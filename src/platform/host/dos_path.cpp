/*
 * Splits a DOS path into drive, rooted flag and components, and applies components to a base
 * directory, by text alone. "." and ".." pass through the split as ordinary parts; apply_parts
 * resolves them.
 */
#include "platform/host/dos_path.h"

namespace travo::host {

DosPath split_dos_path(std::string_view path) {
    DosPath p;
    if (path.size() >= 2 && path[1] == ':') {
        char c = path[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        p.drive = (c >= 'A' && c <= 'Z') ? c - 'A' : 26;  // 26: no such drive
        path.remove_prefix(2);
    }
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) p.rooted = true;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = path.size();
        // Empty stretches between separators give no part, so "C:\a\\b\" yields a and b.
        if (j > i) p.parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return p;
}

std::vector<std::string> apply_parts(std::vector<std::string> base, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            // At the root ".." has no effect.
            if (!base.empty()) base.pop_back();
            continue;
        }
        base.push_back(part);
    }
    return base;
}

}  // namespace travo::host
