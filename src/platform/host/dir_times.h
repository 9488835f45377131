// The run's working files come and go without a trace in the times of the
// directory that holds them, which may lie in a searched tree.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/long_path.h"

namespace travo::host {

// The directory's times when made, put back as they were when it ends.
class DirTimesKept {
public:
    explicit DirTimesKept(int dirfd) : fd_(dirfd) { kept_ = fd_ >= 0 && fstat(fd_, &st_) == 0; }
    explicit DirTimesKept(const std::string& dir)
        : fd_(open_path(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC)), owned_(true) {
        kept_ = fd_ >= 0 && fstat(fd_, &st_) == 0;
    }
    ~DirTimesKept() {
        if (kept_) {
            const timespec times[2] = {st_.st_atim, st_.st_mtim};
            futimens(fd_, times);  // not ours to change: left as it is when refused
        }
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    DirTimesKept(const DirTimesKept&) = delete;
    DirTimesKept& operator=(const DirTimesKept&) = delete;

private:
    int fd_;
    bool owned_ = false;
    bool kept_ = false;
    struct stat st_ {};
};

}  // namespace travo::host
