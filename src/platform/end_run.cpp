#include <cstdlib>

#include "platform/platform.h"

namespace travo {

void end_run(Platform& platform, int status) {
    platform.process().exit_process(status);
    std::abort();  // an exit service that returns is a broken platform
}

}  // namespace travo
