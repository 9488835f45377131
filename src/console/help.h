// The two help pages and the break handler.
#pragma once

#include "base/run_state.h"

namespace travo {

void show_help(RunState& rs);
// Both pages at once on standard output, without the screen or a key wait.
void print_help(RunState& rs);
// The break, installed with the run it ends.
[[noreturn]] void on_interrupt(RunState& rs, int signal);

}  // namespace travo
