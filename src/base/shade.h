// Names in the master file: blanks held as the shade byte 0xB0 so that a
// name stays one token, and the rule for names the file cannot carry.
#pragma once

#include <string>
#include <string_view>

namespace travo {

inline constexpr char kShade = static_cast<char>(0xb0);

// Blanks to 0xB0, from the first character on.
void blanks_to_shade(std::string& name);
// The same as a copy: false when the name holds no blank, its shade form
// being itself (`shaded` then untouched); else the form in `shaded`.
bool shade_form(std::string_view name, std::string& shaded);
// 0xB0 back to blanks, except where the byte belongs to a valid UTF-8
// character.
void shade_to_blanks(std::string& name);
void shade_to_blanks(char* name);

// A name the master file can carry and give back unchanged: no control byte,
// not the end-marker word, not a comment, and its shade form turns back into
// exactly the same name.
bool name_is_carriable(std::string_view name);

}  // namespace travo
