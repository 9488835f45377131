#include "platform/host/read_ahead.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_set>

#include "platform/host/long_path.h"

namespace travo::host {

int threads_for_cores(long cores) {
    // The walk and the master file's reader each keep a core busy: workers
    // beyond the rest only take turns with them. Past 8 the hand-over costs
    // more than the workers bring.
    return static_cast<int>(std::clamp(cores - 2, 1L, 8L));
}

int read_ahead_threads(std::optional<int> asked) {
    if (asked) return std::clamp(*asked, 0, 64);
    if (const char* text = std::getenv("TRAVO_THREADS"); text && *text) {
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        if (*end == '\0' && n >= 0) return static_cast<int>(std::min(n, 64L));
    }
    // The cores this process may run on, not all the machine has.
    long cores = 0;
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) cores = CPU_COUNT(&mask);
    if (cores < 1) cores = sysconf(_SC_NPROCESSORS_ONLN);
    return threads_for_cores(cores);
}

ReadAhead::ReadAhead(int workers, NameRule rule, PseudoFs pseudo) : rule_(rule), pseudo_(std::move(pseudo)) {
    // Under an address-space limit the workers allocate from the walk's
    // heap: a heap of a thread's own reserves 64 MB of address space, and
    // once the limit stops it from growing, every allocation in it becomes
    // a mapping of its own.
    if (rlimit as{}; getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
    // A worker needs little stack: under an address-space limit the run
    // keeps its memory for the tree, and a thread that cannot start is none.
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    pthread_attr_setstacksize(&attr, 256 * 1024);
    // Signals are the walk's: a break must reach the thread that acts on it.
    sigset_t all, before;
    sigfillset(&all);
    // Room for every thread first: once one runs, nothing here may throw.
    threads_.reserve(static_cast<size_t>(std::max(workers, 0)));
    pthread_sigmask(SIG_SETMASK, &all, &before);
    for (int i = 0; i < workers; ++i) {
        pthread_t t;
        if (pthread_create(
                &t, &attr,
                [](void* self) -> void* {
                    static_cast<ReadAhead*>(self)->work();
                    return nullptr;
                },
                this) != 0)
            break;
        threads_.push_back(t);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attr);
}

ReadAhead::~ReadAhead() { stop(); }

std::unique_lock<std::mutex> ReadAhead::hold() { return std::unique_lock<std::mutex>(mu_); }

void ReadAhead::stop() {
    {
        auto lock = hold();
        stopping_ = true;
        drop_all();
    }
    wake_.notify_all();
    done_.notify_all();
    for (pthread_t t : threads_) pthread_join(t, nullptr);
    threads_.clear();
    // No worker is left to read below the root.
    if (root_fd_ >= 0) ::close(root_fd_);
    root_fd_ = -1;
}

size_t ReadAhead::unread() {
    auto lock = hold();
    return waiting_.size() + (in_flight_ - read_.size());
}

namespace {
[[maybe_unused]] [[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "read-ahead invariant broken: %s\n", what);
    std::abort();
}
}  // namespace

void ReadAhead::check() {
#if !defined(NDEBUG) || defined(TRAVO_CHECKS)
    if (by_dir_.size() != jobs_.size()) broken("a job missing from by_dir_, or a stale entry");
    if (slots_.size() - free_slots_.size() != jobs_.size()) broken("a slot held by no job, or a job without one");
    if (waiting_.size() + read_.size() > jobs_.size()) broken("a set holds a job that is gone");
    if (in_flight_ != jobs_.size() - waiting_.size()) broken("in_flight_ is not the jobs Reading or Read");
    if (read_.size() > in_flight_) broken("more jobs Read than in flight");
    if (short_of_room_ > idle_) broken("more workers short of room than idle");
    if (jobs_.size() > 4096) return;
    size_t reading = 0, entries = 0;
    std::unordered_set<uint64_t> ids;
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        const Job& job = it->second;
        auto at = by_dir_.find(job.dir);
        if (at == by_dir_.end() || at->second != it) broken("by_dir_ does not lead to the job");
        if (job.id == 0 || job.id >= next_id_ || !ids.insert(job.id).second) broken("a job id reused or unissued");
        if (job.slot >= slots_.size() || slots_[job.slot].id != job.id || slots_[job.slot].job != it)
            broken("a job's slot does not lead to it");
        const bool waiting = waiting_.count(it) != 0, read = read_.count(it) != 0;
        if (waiting != (job.state == State::Waiting) || read != (job.state == State::Read))
            broken("a job in the set of another state");
        if (job.state != State::Read && (!job.listing.entries.empty() || !job.listing.names.empty()))
            broken("a job not Read holds entries");
        if ((job.rel_at != 0) != hinted_.load(std::memory_order_relaxed))
            broken("a job of hints before them, or one of listings after");
        if (job.rel_at != 0 && (it->first.size() != 2 || it->first[0] != hint_epoch_ || it->first[1] >= next_hint_))
            broken("a hint out of the hints' order");
        if (job.state == State::Reading) ++reading;
        if (job.state == State::Read) entries += job.listing.entries.size();
    }
    if (reading + read_.size() != in_flight_) broken("in_flight_ miscounted");
    if (entries != entries_read_) broken("entries_read_ miscounted");
#endif
}

void ReadAhead::leave_state(Jobs::iterator it) {
    Job& job = it->second;
    if (job.state == State::Waiting) waiting_.erase(it);
    if (job.state == State::Read) {
        read_.erase(it);
        entries_read_ -= job.listing.entries.size();
    }
    if (job.state != State::Waiting) --in_flight_;
}

void ReadAhead::set_state(Jobs::iterator it, State to) {
    leave_state(it);
    Job& job = it->second;
    job.state = to;
    if (to == State::Waiting) waiting_.insert(it);
    if (to == State::Read) {
        read_.insert(it);
        entries_read_ += job.listing.entries.size();
    }
    if (to != State::Waiting) ++in_flight_;
}

void ReadAhead::drop(Jobs::iterator it) {
    // Rarely more than one: the walk takes its jobs in order.
    Jobs::node_type gone = drop_later(it);
}

ReadAhead::Jobs::node_type ReadAhead::drop_later(Jobs::iterator it) {
    leave_state(it);
    by_dir_.erase(it->second.dir);
    slots_[it->second.slot].id = 0;
    free_slots_.push_back(it->second.slot);
    return jobs_.extract(it);
}

void ReadAhead::drop_all() {
    // A worker still reading a dropped job finds it gone.
    waiting_.clear();
    read_.clear();
    by_dir_.clear();
    jobs_.clear();
    // A worker still holding a slot finds it out of range or free.
    slots_.clear();
    free_slots_.clear();
    drops_.fetch_add(1, std::memory_order_release);
    in_flight_ = entries_read_ = 0;
}

WalkKey ReadAhead::restart() {
    auto lock = hold();
    // The hints say where the walk goes, whatever it listed.
    if (hinted_.load(std::memory_order_relaxed)) return WalkKey{epoch_};
    drop_all();
    check();
    return WalkKey{++epoch_};
}

void ReadAhead::listed(const std::string& path, std::optional<WalkKey> key, std::vector<std::string> subdirs,
                       size_t longest, std::shared_ptr<HeldDir> held) {
    if (hinted()) return;
    if (!key) {
        if (!descending_) {
            auto at = std::find(last_subdirs_.begin(), last_subdirs_.end(), path);
            if (at == last_subdirs_.end()) {
                last_subdirs_ = std::move(subdirs);
                return;
            }
            descending_ = true;
            const WalkKey above = restart();
            const auto place = static_cast<uint32_t>(at - last_subdirs_.begin());
            expect(above, std::vector<std::string>(at + 1, last_subdirs_.end()), place + 1, longest);
            last_subdirs_.clear();
            key = above;
            key->push_back(place);
        } else {
            key = restart();
        }
    }
    expect(*key, subdirs, 0, longest, std::move(held));
}

size_t ReadAhead::queue(const WalkKey& parent, const std::vector<std::string>& dirs, uint32_t first, size_t longest,
                        size_t rel_at, const std::shared_ptr<HeldDir>& held,
                        const std::vector<std::shared_ptr<HeldDir>>* hint_parents,
                        const std::vector<std::shared_ptr<HeldDir>>* hint_selves) {
    size_t added = 0;
    for (size_t i = 0; i < dirs.size(); ++i) {
        WalkKey key = parent;
        key.push_back(first + static_cast<uint32_t>(i));
        if (auto old = by_dir_.find(dirs[i]); old != by_dir_.end()) {
            // Expected again where it stands already: what was read stays.
            if (old->second->first == key) {
                ++added;
                continue;
            }
            // Elsewhere: it comes where the walk now says it comes.
            drop(old->second);
        }
        if (auto same = jobs_.find(key); same != jobs_.end()) drop(same);
        if (jobs_.size() >= kQueueLimit) {
            if (waiting_.empty() || !(key < (*waiting_.rbegin())->first)) break;  // these lie farthest
            Jobs::iterator last = *waiting_.rbegin();
            // Its parent's subdirectories are not all queued any more.
            WalkKey above(last->first.begin(), last->first.end() - 1);
            if (auto p = jobs_.find(above); p != jobs_.end()) p->second.queued_below = false;
            drop(last);
        }
        uint32_t slot = static_cast<uint32_t>(slots_.size());
        if (!free_slots_.empty()) {
            slot = free_slots_.back();
            free_slots_.pop_back();
        } else {
            slots_.emplace_back();
        }
        Job job{dirs[i],
                next_id_++,
                slot,
                State::Waiting,
                false,
                false,
                longest,
                rel_at,
                Listing{},
                hint_selves ? (*hint_selves)[i] : std::make_shared<HeldDir>(),
                hint_parents ? (*hint_parents)[i] : held};
        auto it = jobs_.emplace(std::move(key), std::move(job)).first;
        slots_[slot] = Slot{it->second.id, it};
        waiting_.insert(it);
        by_dir_.emplace(dirs[i], it);
        ++added;
    }
    return added;
}

void ReadAhead::wake_workers(size_t jobs, size_t idle) {
    if (jobs >= idle) {
        if (idle > 0) wake_.notify_all();
        return;
    }
    for (size_t i = 0; i < jobs; ++i) wake_.notify_one();
}

std::optional<ReadAhead::Jobs::iterator> ReadAhead::next_to_read(bool& no_room) {
    no_room = false;
    while (!waiting_.empty()) {
        Jobs::iterator nearest = *waiting_.begin();
        if (in_flight_ < kWindow && entries_read_ < kEntryBudget) return nearest;
        // Full: a directory read farther ahead gives way, and waits to be
        // read again.
        // One that gave way before is kept: a large directory is read again
        // at most once.
        auto farthest = read_.rbegin();
        while (farthest != read_.rend() && (*farthest)->second.evicted) ++farthest;
        if (farthest == read_.rend() || !(nearest->first < (*farthest)->first)) {
            no_room = true;
            return std::nullopt;
        }
        Jobs::iterator far = *farthest;
        set_state(far, State::Waiting);
        far->second.listing = Listing{};
        far->second.evicted = true;
    }
    return std::nullopt;
}

void ReadAhead::expect(const WalkKey& parent, const std::vector<std::string>& dirs, uint32_t first, size_t longest,
                       std::shared_ptr<HeldDir> held) {
    if (dirs.empty()) return;
    auto lock = hold();
    if (stopping_ || hinted_.load(std::memory_order_relaxed)) return;
    size_t added = queue(parent, dirs, first, longest, 0, held);
    check();
    size_t idle = idle_;
    lock.unlock();
    wake_workers(added, idle);
}

void ReadAhead::hint_root(const std::string& root, bool give_way) {
    // Followed if a link, as the walk follows the user's path to it.
    const int fd = open_path(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
    auto lock = hold();
    if (root_fd_ >= 0 || hints_over_ || stopping_ || fd < 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    root_ = root;
    root_fd_ = fd;
    hints_give_way_ = give_way;
}

void ReadAhead::end_hints() {
    drop_all();
    hinted_.store(false, std::memory_order_release);
    // The root stays open until the end: a worker may still open below it.
    hints_over_ = true;
}

void ReadAhead::hint(const std::vector<std::string>& relative) {
    std::unique_lock<std::mutex> lock;
    try {
        queue_hints(relative, lock);
    } catch (const std::bad_alloc&) {
        // As a worker out of memory: nothing more is read ahead.
        give_up(lock);
    }
}

void ReadAhead::queue_hints(const std::vector<std::string>& relative, std::unique_lock<std::mutex>& lock) {
    if (relative.empty()) return;
    std::string root;
    lock = hold();
    if (stopping_ || root_fd_ < 0 || hints_over_) {
        hint_above_.clear();
        return;
    }
    root = root_;
    lock.unlock();
    // The host paths, made before the lock is taken: the walk's and the
    // workers' turns stay a few map operations long.
    const size_t rel_at = root == "/" ? 1 : root.size() + 1;
    std::vector<std::string> dirs;
    std::vector<std::shared_ptr<HeldDir>> parents, selves;
    dirs.reserve(relative.size());
    for (const std::string& r : relative) {
        // The hints come depth first: a hint's parent, when hinted, is the
        // last one above it still standing.
        auto below = [&](const std::string& above) {
            return r.size() > above.size() && r.compare(0, above.size(), above) == 0 && r[above.size()] == '\\';
        };
        while (!hint_above_.empty() && !below(hint_above_.back().first)) hint_above_.pop_back();
        std::shared_ptr<HeldDir> parent;
        if (!hint_above_.empty() && r.find('\\', hint_above_.back().first.size() + 1) == std::string::npos)
            parent = hint_above_.back().second;
        std::string path = root;
        bool held = !r.empty();
        for (size_t from = 0; held && from <= r.size();) {
            size_t to = r.find('\\', from);
            if (to == std::string::npos) to = r.size();
            std::string name;
            held = host_component(rule_, std::string_view(r.data() + from, to - from), name);
            if (path.size() != 1 || path[0] != '/') path += '/';
            path += name;
            from = to + 1;
        }
        if (!held) continue;
        dirs.push_back(std::move(path));
        parents.push_back(std::move(parent));
        selves.push_back(std::make_shared<HeldDir>());
        hint_above_.emplace_back(r, selves.back());
        // Only the deepest few stay held from here: the walk passes the
        // others by soon.
        constexpr size_t kHeldAbove = 8;
        if (hint_above_.size() > kHeldAbove) hint_above_[hint_above_.size() - 1 - kHeldAbove].second.reset();
    }
    lock = hold();
    if (stopping_ || hints_over_) return;
    bool dropped = false;
    if (!hinted_.load(std::memory_order_relaxed)) {
        // What the listings queued gives way to what the walk says.
        dropped = !jobs_.empty();
        drop_all();
        hint_epoch_ = ++epoch_;
        hinted_.store(true, std::memory_order_release);
    }
    const uint32_t first = next_hint_;
    next_hint_ += static_cast<uint32_t>(dirs.size());
    const size_t added = queue(WalkKey{hint_epoch_}, dirs, first, SIZE_MAX, rel_at, nullptr, &parents, &selves);
    check();
    const bool awaited = dropped && awaited_ != 0;
    const size_t idle = idle_;
    lock.unlock();
    // The walk may wait for a job that is gone: it reads that one itself.
    if (awaited) done_.notify_one();
    wake_workers(added, idle);
}

std::optional<ReadAhead::Taken> ReadAhead::take_ready(const std::string& dir, bool& passed) {
    passed = false;
    if (ready_at_ == ready_.size()) return std::nullopt;
    if (drops_.load(std::memory_order_acquire) != ready_drops_) {
        ready_.clear();
        ready_at_ = 0;
        return std::nullopt;
    }
    auto at = std::find_if(ready_.begin() + static_cast<std::ptrdiff_t>(ready_at_), ready_.end(),
                           [&](const auto& r) { return r.first == dir; });
    if (at == ready_.end()) {
        passed = true;  // passed by if it is queued; kept if nothing expected it
        return std::nullopt;
    }
    Taken taken = std::move(at->second);
    ready_at_ = static_cast<size_t>(at - ready_.begin()) + 1;
    if (ready_at_ == ready_.size()) {
        // Freed here, on the walk's thread as ever, but with no lock held.
        ready_.clear();
        ready_at_ = 0;
    }
    return taken;
}

std::optional<ReadAhead::Taken> ReadAhead::take(const std::string& dir) {
    // Most often taken ahead already: no turn of the lock.
    bool passed = false;
    if (std::optional<Taken> ready = take_ready(dir, passed)) return ready;
    // What the walk took ahead and passed by, the job taken and those taken
    // ahead with it, freed only after the lock is let go (declared before
    // it, destroyed after).
    std::vector<std::pair<std::string, Taken>> passed_by;
    Jobs::node_type gone;
    std::array<Jobs::node_type, kReady> spent;
    auto lock = hold();
    // The walk comes in the order it was expected: the nearest job is the
    // one asked for, but where it went elsewhere.
    Jobs::iterator it = jobs_.begin();
    if (it == jobs_.end() || it->second.dir != dir) {
        auto found = by_dir_.find(dir);
        if (found == by_dir_.end()) return std::nullopt;
        it = found->second;
    }
    // What the walk passed by it will not come back to; a worker still
    // reading one of them finds it gone and drops what it read. What it
    // took ahead lies before all that is queued.
    if (passed) {
        passed_by.swap(ready_);
        ready_at_ = 0;
    }
    while (jobs_.begin() != it) drop(jobs_.begin());
    Taken taken{it->first, std::nullopt, it->second.queued_below, it->second.self};
    if (it->second.state == State::Waiting) {
        gone = drop_later(it);
        check();
        return taken;
    }
    if (it->second.state == State::Reading) {
        const uint64_t id = it->second.id;
        const uint32_t slot = it->second.slot;
        auto still_reading = [&] {
            auto j = job_of(slot, id);
            return !stopping_ && j && (*j)->second.state == State::Reading;
        };
        awaited_ = id;
        check();
        done_.wait(lock, [&] { return !still_reading(); });
        awaited_ = 0;
        auto j = job_of(slot, id);
        if (stopping_ || !j) return taken;
        it = *j;
        taken.queued_below = it->second.queued_below;
        if (it->second.state != State::Read) {
            gone = drop_later(it);
            check();
            return taken;
        }
    }
    set_state(it, State::Reading);  // its entries are the walk's from here
    taken.listing = std::move(it->second.listing);
    gone = drop_later(it);
    // The read jobs right after it come next in the walk: taken now, they
    // cost the walk no turn of the lock each, and the workers their room.
    size_t ahead = 0, ahead_entries = 0;
    ready_drops_ = drops_.load(std::memory_order_relaxed);
    if (ready_.capacity() < kReady) ready_.reserve(kReady);
    while (ahead < kReady && ahead_entries < kReadyEntries && !jobs_.empty() &&
           jobs_.begin()->second.state == State::Read) {
        Jobs::iterator next = jobs_.begin();
        Taken t{next->first, std::nullopt, next->second.queued_below, next->second.self};
        set_state(next, State::Reading);
        ahead_entries += next->second.listing.entries.size();
        t.listing = std::move(next->second.listing);
        spent[ahead] = drop_later(next);
        ready_.emplace_back(std::move(spent[ahead].mapped().dir), std::move(t));
        ++ahead;
    }
    check();
    // Room for workers that ran out of it: woken together once there is
    // room for a good many jobs or entries, not one by one.
    bool wake = false;
    const bool large = taken.listing->entries.size() >= kEntryBudget / 8;
    if (short_of_room_ > 0 &&
        ((taken_while_short_ += 1 + ahead) >= kWindow / 8 || large || ahead_entries >= kEntryBudget / 8)) {
        taken_while_short_ = 0;
        wake = true;
    }
    lock.unlock();
    if (wake) wake_.notify_all();
    return taken;
}

void ReadAhead::work() {
    std::unique_lock<std::mutex> lock;
    try {
        read_jobs(lock);
    } catch (const std::bad_alloc&) {
        give_up(lock);
    }
}

void ReadAhead::give_up(std::unique_lock<std::mutex>& lock) {
    // Out of memory: nothing more is read ahead. What was read goes, so the
    // walk has the room, and the walk reads every directory itself, a
    // worker's own included; the one it waits for is let go.
    if (!lock.owns_lock()) lock = hold();
    stopping_ = true;
    drop_all();
    lock.unlock();
    wake_.notify_all();
    done_.notify_all();
}

void ReadAhead::offer(EntryStats* stats) {
    auto lock = hold();
    offers_.push_back(Offer{stats});
    const size_t idle = idle_;
    lock.unlock();
    if (idle > 0) wake_.notify_all();
}

void ReadAhead::withdraw(EntryStats* stats) {
    auto lock = hold();
    auto it = std::find_if(offers_.begin(), offers_.end(), [&](const Offer& o) { return o.stats == stats; });
    if (it == offers_.end()) return;
    helped_.wait(lock, [&] { return it->helping == 0; });
    offers_.erase(it);
}

bool ReadAhead::help(std::unique_lock<std::mutex>& lock) {
    auto it = std::find_if(offers_.begin(), offers_.end(), [](const Offer& o) { return !o.stats->taken(); });
    if (it == offers_.end()) return false;
    ++it->helping;
    lock.unlock();
    it->stats->run();
    lock.lock();
    if (--it->helping == 0) helped_.notify_all();
    return true;
}

void ReadAhead::read_jobs(std::unique_lock<std::mutex>& lock) {
    DirReader reader;
    reader.share_with(this);
    std::vector<std::string> below;
    // Kept across jobs: a listing the walk passed by is freed here, with the
    // lock let go, and the path's room serves the next.
    Listing listing;
    std::string dir;
    lock = hold();
    for (;;) {
        std::optional<Jobs::iterator> job;
        bool no_room = false;
        // A wide directory's lstats first: the walk waits for those.
        while (!stopping_) {
            if (help(lock)) continue;
            if ((job = next_to_read(no_room))) break;
            ++idle_;
            short_of_room_ += no_room;
            check();
            wake_.wait(lock);
            short_of_room_ -= no_room;
            --idle_;
        }
        if (stopping_) return;
        set_state(*job, State::Reading);
        dir.assign((*job)->second.dir);
        const uint64_t id = (*job)->second.id;
        const uint32_t slot = (*job)->second.slot;
        const size_t longest = (*job)->second.longest;
        const size_t rel_at = (*job)->second.rel_at;
        std::shared_ptr<HeldDir> self = (*job)->second.self, parent = (*job)->second.parent;
        const int root_fd = root_fd_;
        check();
        lock.unlock();
        // Below a drive's root, as everything the walk expects is, and a
        // subdirectory a listing showed (or a hint): by its name in its
        // parent where that is held open, else by its path, a hint's below
        // the root. Neither follows a link.
        int fd = open_child(parent.get(), dir);
        if (fd == -2)
            fd = rel_at ? open_below(root_fd, dir.substr(rel_at))
                        : open_path(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        reader.check_names_with(check_.load(std::memory_order_relaxed));
        reader.shade_names_with(shade_.load(std::memory_order_relaxed));
        listing = reader.read_open(fd, dir, rule_, pseudo_, true, self.get());
        parent.reset();
        self.reset();
        below.clear();
        if (!rel_at)
            for (const auto& sub : listing.subdirs)
                if (sub.first.size() <= longest) below.push_back(sub.first);
        lock = hold();
        if (stopping_) return;
        std::optional<Jobs::iterator> found = job_of(slot, id);
        if (!found) continue;  // passed by meanwhile
        Jobs::iterator it = *found;
#if !defined(NDEBUG) || defined(TRAVO_CHECKS)
        if (it->second.state != State::Reading) broken("a worker stores a listing in a job it did not take");
#endif
        if (rel_at && !listing.opened && hints_give_way_) {
            // The host spells names otherwise than the hints, it seems: the
            // walk's listings say where it goes from here.
            end_hints();
            check();
            lock.unlock();
            done_.notify_all();
            lock = hold();
            continue;
        }
        if (rel_at && !listing.opened) {
            // Not there as hinted (a name the host spells otherwise, say):
            // the walk finds it its own way.
            const bool awaited = awaited_ == id;
            drop(it);
            check();
            if (!awaited) continue;
            lock.unlock();
            done_.notify_one();
            lock = hold();
            continue;
        }
        it->second.listing = std::move(listing);
        set_state(it, State::Read);
        // The walk reaches its subdirectories right after it: read on down.
        size_t added = 0;
        if (!it->second.queued_below && !rel_at) {
            const WalkKey key = it->first;
            added = queue(key, below, 0, longest, 0, it->second.self);
            it->second.queued_below = added == below.size();
        }
        check();
        const bool awaited = awaited_ == id;
        const size_t idle = idle_;
        if (!awaited && added <= 1) continue;  // nobody to tell: on to the next job
        lock.unlock();
        if (awaited) done_.notify_one();
        // This worker takes the next job itself; the others are woken for the rest.
        wake_workers(added > 0 ? added - 1 : 0, idle);
        lock = hold();
    }
}

}  // namespace travo::host
