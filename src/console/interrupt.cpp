#include "platform/platform.h"
#include "console/help.h"
#include "console/fatal.h"

namespace travo {

void on_interrupt(RunState& rs, int) {
    // A further break during the clean-up is not delivered.
    rs.platform->process().ignore_break();
    fatal_cleanup(rs, "INTERRUPT - Program aborted.");
}

}  // namespace travo
