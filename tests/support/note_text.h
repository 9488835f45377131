// Notes on standard error are wrapped to 80 columns, each further line of
// one note indented by two blanks at a blank of its text; the notes with
// each on one line again, for a test that looks for a whole sentence.
#pragma once

#include <string>

namespace travo::test {

inline std::string unwrapped(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 3, "\n  ") == 0) {
            out += ' ';
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

// Whether every line of the text is within the columns of a terminal's line.
inline bool lines_within(const std::string& text, size_t columns = 80) {
    size_t width = 0;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            width = 0;
            continue;
        }
        if ((ch & 0xC0) != 0x80 && ++width > columns) return false;
    }
    return true;
}

}  // namespace travo::test
