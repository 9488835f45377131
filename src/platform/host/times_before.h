// The modification times directories had before the run made a file of its
// own in them (a report made anew): their listings show those times, as a
// listing taken before the file was made would have, and nothing on the disk
// is changed for it. So a compare that lists a directory after its report was
// made there finds it as recorded.
#pragma once

#include <ctime>
#include <map>

#include "platform/host/dir_reader.h"

namespace travo::host {

class TimesBefore {
public:
    // The first time noted for a directory stays.
    void note(DirIdentity dir, timespec mtime) { times_.emplace(dir, mtime); }
    // The listing's "." and ".." where it is such a directory, and each such
    // subdirectory in it, with the time it had.
    void show_in(Listing& l) const;

private:
    std::map<DirIdentity, timespec> times_;
};

}  // namespace travo::host
