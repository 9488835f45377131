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

struct Unit {
    std::string text;
    bool blank_before = true;  // false: a line may end before it, else it follows without a blank
};

// The units the note may break between: the words of its prose, each with
// what is written against it, and its names whole.
std::vector<Unit> units_of(const Note& note) {
    std::vector<Unit> units;
    bool open = false;  // the last unit may still grow: no blank since it
    auto add = [&](std::string_view text) {
        if (open && !units.empty())
            units.back().text += text;
        else
            units.push_back(Unit{std::string(text)});
        open = true;
    };
    for (const NotePiece& piece : note) {
        if (piece.whole) {
            if (piece.text.empty()) continue;
            if (piece.joined && open && !units.empty()) {
                units.push_back(Unit{piece.text, false});
                continue;
            }
            add(piece.text);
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
    for (const Unit& unit : units_of(note)) {
        const size_t width = columns_of(unit.text);
        const size_t blank = unit.blank_before ? 1 : 0;
        if (!line_empty && used + blank + width > columns) {
            out += "\n";
            out += kIndent;
            used = kIndent.size();
            line_empty = true;
        }
        if (!line_empty ? blank : out.back() != ' ') {
            out += ' ';
            ++used;
        }
        out += unit.text;
        used += width;
        line_empty = false;
    }
    return out + "\n";
}

std::vector<NotePiece> list_pieces(std::string_view list, char separator) {
    std::vector<NotePiece> pieces;
    while (!list.empty()) {
        const size_t cut = list.find(separator);
        const size_t end = cut == std::string_view::npos ? list.size() : cut + 1;
        pieces.push_back(NotePiece{std::string(list.substr(0, end)), true, !pieces.empty()});
        list.remove_prefix(end);
    }
    return pieces;
}

}  // namespace travo::host
