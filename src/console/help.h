// The two help pages and the break handler.
#pragma once

#include "base/run_state.h"

namespace travo {

void show_help(Platform& platform, const RunAsked& asked);
// Both pages at once on standard output, without the screen or a key wait.
void print_help(Platform& platform, const RunAsked& asked);
// The break, installed with the run it ends; throws the run's end.
[[noreturn]] void on_interrupt(RunState& rs, int signal);
// The break during the help pages, which have no status box to tell it in
// and nothing to clean up: the run ends with the status a break ends any
// other with, its message told here.
[[noreturn]] void on_help_break(RunState& rs, int signal);

}  // namespace travo
