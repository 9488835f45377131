/*
 * Supplies the DOS form's limits and switches as one shared object, and builds its COPY line.
 */
#include "frontends/dos/dos_traits.h"

#include "base/text_format.h"

namespace travo {

// Built once, on the first call, so the reference stays valid. In text_attr, current 0x97 with
// colour 12 gives 0x10 | 0x0c = 0x1c.
const FormTraits& dos_traits() {
    static const FormTraits t{
        .tag = "(DOS) ",
        .name_limit = 12,
        .pattern_limit = 13,
        .temp_name_size = 14,
        .drive_base = 0,
        .path_limit = 79,
        .saved_attr_replaced = false,
        .clear_whole_screen = false,
        .paths_as_typed = false,
        // Only the foreground changes; the background stays, the blink bit clears.
        .text_attr = [](uint8_t current, int color) { return static_cast<uint8_t>((current & 0x70) | (color & 0x0f)); },
        .program = "travo-dos",
    };
    return t;
}

std::string dos_copy_command(const std::string& from, const std::string& to) {
    return "COPY " + command_operand(from) + " " + command_operand(to);
}

}  // namespace travo
