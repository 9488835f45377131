// ASCII case and case-insensitive equality, as DOS folds names.
#pragma once

#include <string>
#include <string_view>

namespace travo {

inline char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline void make_upper(std::string& s) {
    for (char& c : s) c = upper_char(c);
}

inline bool equal_fold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper_char(a[i]) != upper_char(b[i])) return false;
    return true;
}

}  // namespace travo
