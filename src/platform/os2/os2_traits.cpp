/*
 * Gives callers one shared constant record, whose colour function keeps only the low four bits of
 * the colour.
 */
#include "platform/os2/os2_traits.h"

namespace travo {

const FormTraits& os2_traits() {
    // The colour on black.
    static const FormTraits t{"(OS/2)", 255, 255, 256, 1, 4095, true, true, true,
                              [](uint8_t, int color) { return static_cast<uint8_t>(color & 0x0f); }, "travo-os2"};
    return t;
}

}  // namespace travo
