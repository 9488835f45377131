// Console text is UTF-8, one code point per screen cell; a byte that is not
// valid UTF-8 takes one cell of its own (its code page 437 glyph).
#pragma once

#include <string>
#include <string_view>

namespace travo {

char32_t cp437_glyph(unsigned char byte);
void append_utf8(std::string& out, char32_t ch);
// Decodes one character at s[i] and advances i.
char32_t next_char(std::string_view s, size_t& i);
// The text left-aligned in exactly `width` cells: cut or filled with blanks.
std::string fit_cells(std::string_view text, size_t width);

}  // namespace travo
