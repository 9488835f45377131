// A note for the user on standard error, laid out in lines a terminal shows
// whole: the program's name leads the first, the others are indented.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace travo::host {

inline constexpr size_t kNoteColumns = 80;

// A piece of a note's text. Prose breaks at its blanks; a name or path is
// kept whole, with whatever it is written against (a bracket, a comma), and
// stands on a line of its own where it would not fit beside the rest.
// A name marked `joined` is written against the piece before it, as whole
// pieces are, but a line may end between them (the entries of a list such as
// the drive table, whose separator is no blank).
struct NotePiece {
    std::string text;
    bool whole = false;
    bool joined = false;
};

using Note = std::vector<NotePiece>;

inline NotePiece name_piece(std::string text) { return NotePiece{std::move(text), true}; }

// The pieces of a list written with `separator` and no blank, such as
// "C=/;R=/dev/shm": one name each, the separator kept with the one before.
std::vector<NotePiece> list_pieces(std::string_view list, char separator);

// The note's lines, each ending in a line feed. Only a name longer than a
// line passes the width, alone on its line.
std::string note_lines(std::string_view program, const Note& note, size_t columns = kNoteColumns);

}  // namespace travo::host
