#include "platform/platform.h"
#include "console/help.h"
#include "console/fatal.h"

namespace travo {

void on_interrupt(RunState& rs, int) {
    // A further break during the clean-up is not delivered.
    rs.platform->process().ignore_break();
    fatal_cleanup(rs, Message::Interrupted);
}

void on_help_break(RunState& rs, int) {
    Process& p = rs.platform->process();
    p.ignore_break();
    p.report_failure(Message::Interrupted);
    end_run(*rs.platform, 1);
}

}  // namespace travo
