// What a run learns of its master file as it reads it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/entry_props.h"

namespace travo {

// Where the master file says it was made, from its origin line; present is
// false for a master file without one (the system's own format).
struct MasterOrigin {
    bool present = false;
    std::string path;     // the tree's absolute host path, unescaped
    uint64_t device = 0;  // the tree root's identity when the create ran
    uint64_t inode = 0;
    int64_t made_sec = 0;  // when the create started, UTC
    int32_t made_nsec = 0;
    bool birth_known = false;  // when the root directory was made, where told
    int64_t birth_sec = 0;
    int32_t birth_nsec = 0;
};

struct MasterFacts {
    // The root listing ended with its end marker: a file cut short never
    // drives the removal of extras.
    bool whole = false;
    // The search path the master file was written from, as its root end
    // marker names it; empty when it names none.
    std::string root;
    MasterOrigin origin;
    // The length of the master file read, for telling a copy of it.
    int64_t size = -1;
    // What the master file says of its tree: the steps its times were kept
    // in (nanoseconds, 1 for none coarser), and the digest its entries carry.
    int64_t time_step_ns = 1;
    DigestKind digest = DigestKind::None;
};

}  // namespace travo
