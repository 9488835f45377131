#include "console/help.h"
#include "run/fatal.h"

namespace travo {

void on_interrupt(int) {
    RunState& rs = *g_run_state;
    // A further break during the clean-up is not delivered.
    rs.platform->ignore_break();
    fatal_cleanup(rs, "INTERRUPT - Program aborted.");
}

}  // namespace travo
