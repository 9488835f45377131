// The fast drive and the working files on it.
#pragma once

#include "base/run_state.h"

namespace travo {

// The drive given, or the first of D to Z whose label holds kFastDriveLabel, or C.
// The chosen drive is the current drive on return.
char choose_fast_drive(RunState& rs, char letter);
// Tests the master file and makes its working copy on the fast drive.
void open_master(RunState& rs);
// The temporary output file of "/N", named on the fast drive.
void name_temp_output(RunState& rs);

}  // namespace travo
