#include "console/fatal.h"
#include "console/help.h"
#include "platform/platform.h"

namespace travo {

// Both run at a platform call, never in the signal's own handler: the end
// of the run unwinds from that call to the run's entry.
void on_interrupt(RunState& rs, int) {
    // A further break during the clean-up is not delivered.
    rs.platform->process().ignore_break();
    throw failed(Message::Interrupted);
}

void on_help_break(RunState& rs, int) {
    Process& p = rs.platform->process();
    p.ignore_break();
    p.report_failure(Message::Interrupted);
    throw RunEnd{1, std::nullopt};
}

}  // namespace travo
