#include "platform/host/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace travo::host {

bool open_closed_std_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor: this one, as those below are open.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null < 0) return false;
        if (null != fd) {
            const bool placed = dup2(null, fd) == fd;
            close(null);
            if (!placed) return false;
        }
    }
    return true;
}

}  // namespace travo::host
