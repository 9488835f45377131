#include "platform/host/read_ahead.h"

#include <algorithm>
#include <unistd.h>

#include <cstdlib>

namespace travo::host {

int read_ahead_threads() {
    if (const char* text = std::getenv("TRAVO_THREADS"); text && *text) {
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        if (*end == '\0' && n >= 0) return static_cast<int>(std::min(n, 64L));
    }
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<int>(std::min(cores < 1 ? 1L : cores, 8L));
}

ReadAhead::ReadAhead(int workers, NameRule rule, PseudoFs pseudo) : rule_(rule), pseudo_(std::move(pseudo)) {
    // A worker needs little stack: under an address-space limit the run
    // keeps its memory for the tree, and a thread that cannot start is none.
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    pthread_attr_setstacksize(&attr, 256 * 1024);
    for (int i = 0; i < workers; ++i) {
        pthread_t t;
        if (pthread_create(&t, &attr, [](void* self) -> void* {
                static_cast<ReadAhead*>(self)->work();
                return nullptr;
            }, this) != 0)
            break;
        threads_.push_back(t);
    }
    pthread_attr_destroy(&attr);
}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::stop() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    done_.notify_all();
    for (pthread_t t : threads_) pthread_join(t, nullptr);
    threads_.clear();
}

void ReadAhead::expect(const std::vector<std::string>& dirs) {
    if (dirs.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopping_) return;
        // Deepest first: these come before everything expected earlier. The
        // window keeps the nearest; what falls out is read by the walk.
        size_t room = kWindow > dirs.size() ? kWindow - dirs.size() : 0;
        while (jobs_.size() > room && jobs_.back().state == State::Waiting) jobs_.pop_back();
        size_t n = std::min(dirs.size(), kWindow > jobs_.size() ? kWindow - jobs_.size() : 0);
        for (size_t i = n; i-- > 0;) {
            jobs_.emplace_front();
            jobs_.front().dir = dirs[i];
        }
    }
    wake_.notify_all();
}

std::optional<RawListing> ReadAhead::take(const std::string& dir) {
    std::unique_lock<std::mutex> lock(mu_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.dir == dir; });
    if (it == jobs_.end()) return std::nullopt;
    // What the walk passed by it will not come back to; a worker still
    // reading one of them finds it gone and drops what it read.
    for (auto before = jobs_.begin(); before != it; ++before)
        if (before->state == State::Read) entries_read_ -= before->listing.entries.size();
    it = jobs_.erase(jobs_.begin(), it);
    if (it->state == State::Waiting) {
        jobs_.erase(it);
        return std::nullopt;
    }
    done_.wait(lock, [&] {
        it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.dir == dir; });
        return stopping_ || it == jobs_.end() || it->state == State::Read;
    });
    if (stopping_ || it == jobs_.end()) return std::nullopt;
    RawListing listing = std::move(it->listing);
    entries_read_ -= listing.entries.size();
    jobs_.erase(it);
    lock.unlock();
    wake_.notify_all();
    return listing;
}

void ReadAhead::work() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        Job* job = nullptr;
        wake_.wait(lock, [&] {
            if (stopping_) return true;
            if (entries_read_ >= kEntryBudget) return false;
            for (Job& j : jobs_)
                if (j.state == State::Waiting) {
                    job = &j;
                    return true;
                }
            return false;
        });
        if (stopping_) return;
        job->state = State::Reading;
        std::string dir = job->dir;
        lock.unlock();
        RawListing listing = read_dir(dir, rule_, pseudo_);
        lock.lock();
        if (stopping_) return;
        // The job may have moved in the deque, or been dropped as passed by.
        auto it = std::find_if(jobs_.begin(), jobs_.end(),
                               [&](const Job& j) { return j.dir == dir && j.state == State::Reading; });
        if (it == jobs_.end()) continue;
        entries_read_ += listing.entries.size();
        it->listing = std::move(listing);
        it->state = State::Read;
        done_.notify_all();
    }
}

}  // namespace travo::host
