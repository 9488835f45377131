/*
 * Compares name and pattern in one forward pass.
 */
#include "tree/patterns.h"

namespace travo {

int wildcard_match(const char* name, const char* pattern) {
    size_t i = 0, j = 0;
    while (name[i] || pattern[j]) {
        if (name[i] == pattern[j]) {
            ++i;
            ++j;
        } else if (pattern[j] == '?' && name[i]) {
            ++i;
            ++j;
        } else if (pattern[j] == '*') {
            // A final "*" takes the rest of the name; "*.C" on "A.B.C" stops at the first dot and
            // fails on B.
            ++j;
            while (name[i] && name[i] != pattern[j]) ++i;
            if (name[i] != pattern[j]) return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

}  // namespace travo
