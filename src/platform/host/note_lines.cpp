#include "platform/host/note_lines.h"

namespace travo::host {

namespace {
constexpr std::string_view kIndent = "  ";

// Columns of UTF-8 text: every byte but a continuation byte.
size_t columns_of(std::string_view text) {
    size_t n = 0;
    for (unsigned char ch : text) n += (ch & 0xC0) != 0x80;
    return n;
}

// The units the note may break between: the words of its prose, each with
// what is written against it, and its names whole.
std::vector<std::string> units_of(const Note& note) {
    std::vector<std::string> units;
    bool open = false;  // the last unit may still grow: no blank since it
    auto add = [&](std::string_view text) {
        if (open && !units.empty())
            units.back() += text;
        else
            units.emplace_back(text);
        open = true;
    };
    for (const NotePiece& piece : note) {
        if (piece.whole) {
            if (!piece.text.empty()) add(piece.text);
            continue;
        }
        std::string_view rest = piece.text;
        while (!rest.empty()) {
            const size_t blank = rest.find(' ');
            if (blank != 0) add(rest.substr(0, blank));
            if (blank == std::string_view::npos) break;
            open = false;
            rest.remove_prefix(blank + 1);
        }
    }
    return units;
}
}  // namespace

std::string note_lines(std::string_view program, const Note& note, size_t columns) {
    std::string out = std::string(program) + ":";
    size_t used = columns_of(out);
    bool line_empty = true;  // nothing but the lead on the line yet
    for (const std::string& unit : units_of(note)) {
        const size_t width = columns_of(unit);
        if (!line_empty && used + 1 + width > columns) {
            out += "\n";
            out += kIndent;
            used = kIndent.size();
            line_empty = true;
        }
        if (!(line_empty && out.back() == ' ')) {
            out += ' ';
            ++used;
        }
        out += unit;
        used += width;
        line_empty = false;
    }
    return out + "\n";
}

}  // namespace travo::host
