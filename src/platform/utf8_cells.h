// Console text is UTF-8; a byte that is not valid UTF-8 takes one cell of its
// own (its code page 437 glyph). A character takes as many cells as a terminal
// gives it: two for an East Asian wide one, none for a combining mark.
#pragma once

#include <string>
#include <string_view>

namespace travo {

char32_t cp437_glyph(unsigned char byte);
void append_utf8(std::string& out, char32_t ch);
// The length of the valid UTF-8 sequence of two to four bytes at s[i]
// (shortest form, no surrogate, at most U+10FFFF), or 0.
size_t utf8_sequence_length(std::string_view s, size_t i);
// Decodes one character at s[i] and advances i.
char32_t next_char(std::string_view s, size_t& i);
// What a screen cell shows for a decoded character: a control character its
// code page 437 glyph, a character the C library cannot print U+FFFD.
char32_t shown_char(char32_t ch);
// Terminal columns of a shown character: 0, 1 or 2, from the C library's
// tables for UTF-8 (a built-in table of the wide ranges where none is found).
int cell_width(char32_t shown);
// The text left-aligned in exactly `width` cells: cut or filled with blanks.
// A wide character that would cross the edge is left out and its cell filled.
std::string fit_cells(std::string_view text, size_t width);

}  // namespace travo
