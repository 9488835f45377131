// The properties a diff of two master files compares: each one that both
// files record and the run asks for, as a compare compares the master file's
// with the tree's.
#pragma once

#include "base/run_state.h"
#include "master/read_master.h"

namespace travo {

// Whether `before` and `after`, two entries of one kind (both files or both
// directories), agree in every property the run's options select.
bool same_properties(const RunAsked& asked, const MasterFacts& master, const MasterEntry& before,
                     const MasterEntry& after);

}  // namespace travo
