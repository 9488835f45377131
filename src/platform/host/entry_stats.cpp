#include "platform/host/entry_stats.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace travo::host {

EntryStats::EntryStats(int fd, const char* names, const std::vector<size_t>& name_at, std::vector<EntryStat>& out)
    : fd_(fd), names_(names), name_at_(name_at), out_(out), chunks_((name_at.size() + kChunk - 1) / kChunk) {
    out_.resize(name_at_.size());
}

void EntryStats::run() {
    for (;;) {
        const size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks_) return;
        const size_t end = std::min(name_at_.size(), (chunk + 1) * kChunk);
        for (size_t i = chunk * kChunk; i < end; ++i) {
            struct stat st;
            EntryStat& r = out_[i];
            if (fstatat(fd_, names_ + name_at_[i], &st, AT_SYMLINK_NOFOLLOW) != 0) {
                r.error = errno;
                continue;
            }
            r.error = 0;
            r.mode = st.st_mode;
            r.size = st.st_size;
            r.mtime = st.st_mtime;
            r.ino = st.st_ino;
            r.dev = st.st_dev;
            r.uid = st.st_uid;
            r.gid = st.st_gid;
            r.mtime_nsec = st.st_mtim.tv_nsec;
        }
    }
}

}  // namespace travo::host
