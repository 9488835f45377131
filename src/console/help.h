// The two help pages and the break handler.
#pragma once

#include "base/run_state.h"

namespace travo {

void show_help(RunState& rs);
// Both pages at once on standard output, without the screen or a key wait.
void print_help(RunState& rs);
[[noreturn]] void on_interrupt(int signal);

}  // namespace travo
