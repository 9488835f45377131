// One directory of the live tree in memory, listed with the master file
// writer's selection as the compare reaches it.
#pragma once

#include <string>

#include "base/run_asked.h"
#include "base/run_held.h"

namespace travo {

class Platform;

// The nodes of directory `dir` (its path with a trailing backslash) after a
// head node that holds no entry and tells whether the directory could be
// read. What lies below is not listed: a subdirectory the walks go down
// into has `nests` set. The nodes live in the run's arena.
FileNode* list_level(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir);
// A head node alone, told unread: a directory whose listing is not read.
FileNode* unread_level(Arena& arena);

}  // namespace travo
