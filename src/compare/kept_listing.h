// What option R keeps of the listings once the walk is done with them: the
// extras with all they hold, the contested directories, and the directories
// that lead to them. Everything else goes back to the walk's arena at once,
// so a removal or its preview costs what a plain compare costs, plus the
// extras.
#pragma once

#include "base/run_state.h"

namespace travo {

// A copy in kept_arena (the run's RunHeld::kept_arena) of the listing after
// `head`: of every node when `whole` (an extra directory's listing: all of
// it is extra), else only of the nodes the removal will look at; their
// children are taken to be kept already. With `whole` the head is always
// kept, for its unread flag; else nullptr when nothing of the listing is
// needed.
FileNode* keep_listing(Arena& kept_arena, const FileNode* head, bool whole);

}  // namespace travo
