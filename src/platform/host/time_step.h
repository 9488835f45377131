// The steps a file system keeps modification times in, told from its type:
// a time a tree of it records compares at that step, not finer.
#pragma once

#include <cstdint>

namespace travo::host {

// In nanoseconds: 2 s on FAT, 10 ms on exFAT, 1 s on ext2 and ext3 (an
// ext file system whose inodes hold no birth time has no room for
// nanoseconds either) and on ISO 9660, squashfs and HFS+; 1 elsewhere and
// where it cannot be told. fd: an open directory of the file system.
int64_t time_step_of(int fd);

}  // namespace travo::host
