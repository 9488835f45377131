/*
 * Turns attribute bits into fixed-width letter strings, both in the order of one table.
 */
#include "compare/mode_letters.h"

#include "platform/platform.h"

namespace travo {

const ModeLetter kModeLetters[6] = {
    {ATTR_ARCHIVE, 'A', false}, {ATTR_DIRECTORY, 'D', true}, {ATTR_VOLUME, 'V', true},
    {ATTR_SYSTEM, 'S', false},  {ATTR_HIDDEN, 'H', false},   {ATTR_READONLY, 'R', false},
};

std::string mode_string(uint16_t attrib) {
    std::string s;
    // A read-only directory gives "-D---R".
    for (const ModeLetter& m : kModeLetters) s += (attrib & m.bit) ? m.letter : '-';
    return s;
}

std::string attribute_letters(uint16_t attrib) {
    std::string s;
    // Type bits take no place at all, not even a dash: archive with read-only gives "A--R".
    for (const ModeLetter& m : kModeLetters)
        if (!m.type) s += (attrib & m.bit) ? m.letter : '-';
    return s;
}

}  // namespace travo
