#include "console/status_screen.h"
#include "run/entry.h"

namespace travo {

// Compare mode stops once the command line has been read.
void run_compare(RunState& rs) { restore_screen(rs); }

}  // namespace travo
