#include "platform/dos/dos_traits.h"

#include "base/text_format.h"

namespace travo {

const FormTraits& dos_traits() {
    // Only the foreground changes; the background stays, the blink bit clears.
    static const FormTraits t{"(DOS) ", 12, 13, 14, 0, 79, false, false, false, [](uint8_t current, int color) {
                                  return static_cast<uint8_t>((current & 0x70) | (color & 0x0f));
                              },
                              "travo-dos"};
    return t;
}

std::string dos_copy_command(const std::string& from, const std::string& to) {
    return "COPY " + command_operand(from) + " " + command_operand(to);
}

}  // namespace travo
