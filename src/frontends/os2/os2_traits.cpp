/*
 * Holds the OS/2 form's limits and switches in one constant table for the shared code to read.
 */
#include "frontends/os2/os2_traits.h"

namespace travo {

const FormTraits& os2_traits() {
    // Built at the first call and kept, so the reference stays valid.
    static const FormTraits t{
        .tag = "(OS/2)",
        .name_limit = 255,
        .pattern_limit = 255,
        .temp_name_size = 256,
        .drive_base = 1,
        .path_limit = 4095,
        .saved_attr_replaced = true,
        .clear_whole_screen = true,
        .paths_as_typed = true,
        // The colour on black.
        .text_attr = [](uint8_t, int color) { return static_cast<uint8_t>(color & 0x0f); },
        .program = "travo-os2",
    };
    return t;
}

}  // namespace travo
