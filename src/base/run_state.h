// The one record of a run: what it was asked, what it holds open and what
// it counts, each passed alone to what uses only it.
#pragma once

#include "base/run_asked.h"
#include "base/run_counts.h"
#include "base/run_held.h"

namespace travo {

class Platform;

struct RunState {
    Platform* platform = nullptr;
    RunAsked asked;
    RunHeld held;
    RunCounts counts;

    const FormTraits& traits() const { return asked.traits(); }
};

}  // namespace travo
