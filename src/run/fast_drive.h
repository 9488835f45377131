// The fast drive and the working files on it.
#pragma once

#include "base/run_state.h"

namespace travo {

// The drive given, or the first of D to Z whose label holds kFastDriveLabel, or C.
// The chosen drive is the current drive on return.
char choose_fast_drive(Platform& platform, const RunAsked& asked, char letter);
// Tests the master file and makes its working copy on the fast drive.
void open_master(Platform& platform, const RunAsked& asked, RunHeld& held);
// The temporary output file of "/N", named on the fast drive.
void name_temp_output(Platform& platform, RunAsked& asked, RunHeld& held);

}  // namespace travo
