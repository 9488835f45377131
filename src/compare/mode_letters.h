// The attribute bits a report names, the letter of each and their order:
// the one table the classic report and travo's own report and JSON read.
#pragma once

#include <cstdint>
#include <string>

namespace travo {

struct ModeLetter {
    uint16_t bit;
    char letter;
    bool type;  // a bit that tells the entry's type, which travo's report gives apart
};

// A D V S H R, as the classic report lays them out.
extern const ModeLetter kModeLetters[6];

// Every letter, "-" where the bit is clear: the classic report's six.
std::string mode_string(uint16_t attrib);
// The letters of the bits that are not the type's: A S H R.
std::string attribute_letters(uint16_t attrib);

}  // namespace travo
