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

// The same for two NUL-terminated names, neither measured first: a level's
// lookups compare many names that differ early.
inline bool equal_fold(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (upper_char(*a) != upper_char(*b)) return false;
    return *a == *b;
}

}  // namespace travo
