#include "platform/host/entry_stats.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace travo::host {

void EntryStats::add(std::string_view name) {
    if (!filling_) {
        filling_ = std::make_unique<Chunk>();
        filling_->names.reserve(kChunk * 24);
        if (made_ % kChunksABlock == 0) blocks_.push_back(std::make_unique<EntryStat[]>(kChunk * kChunksABlock));
        filling_->out = blocks_.back().get() + (made_ % kChunksABlock) * kChunk;
        ++made_;
    }
    Chunk& c = *filling_;
    ++c.count;
    c.names.append(name);
    c.names.push_back('\0');
    if (c.count < kChunk) return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(mu_);
        chunks_.push_back(std::move(filling_));
        wake = waiting_ > 0;
        note_taken();
    }
    if (wake) more_.notify_one();
}

void EntryStats::close() {
    {
        std::lock_guard<std::mutex> hold(mu_);
        if (closed_) return;
        if (filling_) chunks_.push_back(std::move(filling_));
        closed_ = true;
        note_taken();
    }
    more_.notify_all();
}

void EntryStats::note_taken() { taken_.store(closed_ && next_ == chunks_.size(), std::memory_order_release); }

void EntryStats::run() {
    for (;;) {
        Chunk* c = nullptr;
        {
            std::unique_lock<std::mutex> hold(mu_);
            ++waiting_;
            more_.wait(hold, [&] { return next_ < chunks_.size() || closed_; });
            --waiting_;
            if (next_ == chunks_.size()) return;  // closed, and all taken
            c = chunks_[next_++].get();
            note_taken();
        }
        stat(*c);
    }
}

void EntryStats::stat(Chunk& c) {
    const char* name = c.names.data();
    for (size_t i = 0; i < c.count; ++i, name += std::strlen(name) + 1) {
        struct stat st;
        EntryStat& r = c.out[i];
        if (fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
    // The names are the listing's too: this copy is needed no more.
    std::string().swap(c.names);
}

}  // namespace travo::host
