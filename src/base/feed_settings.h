// How a compare reads the master file's listings: read ahead on a thread of
// their own, in blocks, or on the compare's thread. The defaults are the
// run's; a test passes its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace travo {

struct MasterFeedSettings {
    enum class Mode { Auto, InThread, Thread };
    Mode mode = Mode::Auto;
    // Auto: a thread only for a master file of at least this many bytes;
    // below, starting it costs more than it saves.
    int64_t thread_from = 256 * 1024;
    size_t block_tokens = 16384;  // five to an entry: some 3,000 entries a block
    size_t blocks = 4;
};

}  // namespace travo
