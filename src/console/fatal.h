// How a run ends. A run that cannot go on throws the value it ends with
// where the failure is met; the value unwinds to the run's entry
// (run/entry.cpp), the one place a run ends, which closes what the run holds
// open and tells the failure in the order end_failed_run gives.
#pragma once

#include <optional>
#include <utility>

#include "base/run_state.h"
#include "platform/failure.h"

namespace travo {

// The one value a run ends with: the status the process exits with and,
// where the run failed, why. A failure is told by the run's entry; a run
// ends without one as it should, or where its end was told already (a break
// at the help pages, which have no box to tell it in).
struct RunEnd {
    int status = 0;
    std::optional<Failure> failure;
};

// The end of a run that failed: `throw failed(...)` where it is met.
inline RunEnd failed(Failure failure) { return RunEnd{1, std::move(failure)}; }

// Throws the end of a run out of memory when the pointer is null.
void check_alloc(const void* pointer);

// What a run holds open, closed in this order at every end:
// the reader of the master file (a thread reading ahead is joined before
// the stream it reads goes), the master file's stream, the report, then the
// working files (the master file's working copy, a /N report, a new master
// file not put in place).
void close_run(Platform& platform, const RunAsked& asked, RunHeld& held);
// The reader of the master file, then its stream.
void close_master(RunHeld& held);

// The end of a run that failed: close_run, then the message on the
// message line, told where the screen may not be seen, and the tone; then
// the screen, the drive and the directory as the run found them.
void end_failed_run(Platform& platform, const RunAsked& asked, RunHeld& held, const Failure& failure);

}  // namespace travo
