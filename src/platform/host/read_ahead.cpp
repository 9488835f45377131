#include "platform/host/read_ahead.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <new>
#include <unordered_set>

#include "platform/host/long_path.h"
#include "platform/invariant.h"

namespace travo::host {

int threads_for_cores(long cores) {
    // The walk and the master file's reader each keep about half a core
    // busy: on many cores the workers leave them two, but up to four cores
    // a worker on each reads faster than fewer (measured on masks of 4, 6
    // and 15 cores). Past 8 the hand-over costs more than the workers bring.
    return static_cast<int>(std::clamp(std::max(cores - 2, std::min(cores, 4L)), 1L, 8L));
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
    for (int i = 0; i < workers; ++i) spares_.push_back(std::make_shared<SpareListings>());
    // Rehashed never while the lock is held, up to the queue's limit.
    by_dir_.reserve(kQueueLimit);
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
    wake_walk();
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

void ReadAhead::check() {
#if TRAVO_CHECKING
    TRAVO_CHECK(by_dir_.size() == jobs_.size(), "read-ahead", "a job missing from by_dir_, or a stale entry");
    TRAVO_CHECK(slots_.size() - free_slots_.size() == jobs_.size(), "read-ahead",
                "a slot held by no job, or a job without one");
    TRAVO_CHECK(waiting_.size() + read_.size() <= jobs_.size(), "read-ahead", "a set holds a job that is gone");
    TRAVO_CHECK(in_flight_ == jobs_.size() - waiting_.size(), "read-ahead",
                "in_flight_ is not the jobs Reading or Read");
    TRAVO_CHECK(read_.size() <= in_flight_, "read-ahead", "more jobs Read than in flight");
    TRAVO_CHECK(short_of_room_ <= idle_, "read-ahead", "more workers short of room than idle");
    if (jobs_.size() > 4096) return;
    size_t reading = 0, entries = 0;
    std::unordered_set<uint64_t> ids;
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        const Job& job = it->second;
        auto at = by_dir_.find(job.dir);
        TRAVO_CHECK(at != by_dir_.end() && at->second == it, "read-ahead", "by_dir_ does not lead to the job");
        TRAVO_CHECK(job.id != 0 && job.id < next_id_ && ids.insert(job.id).second, "read-ahead",
                    "a job id reused or unissued");
        TRAVO_CHECK(job.slot < slots_.size() && slots_[job.slot].id == job.id && slots_[job.slot].job == it,
                    "read-ahead", "a job's slot does not lead to it");
        const bool waiting = waiting_.count(it) != 0, read = read_.count(it) != 0;
        TRAVO_CHECK(waiting == (job.state == State::Waiting) && read == (job.state == State::Read), "read-ahead",
                    "a job in the set of another state");
        TRAVO_CHECK(job.state == State::Read || (job.listing.entries.empty() && job.listing.names.empty()),
                    "read-ahead", "a job not Read holds entries");
        TRAVO_CHECK((job.rel_at != 0) == hinted_.load(std::memory_order_relaxed), "read-ahead",
                    "a job of hints before them, or one of listings after");
        TRAVO_CHECK(
            job.rel_at == 0 || (it->first.size() == 2 && it->first[0] == hint_epoch_ && it->first[1] < next_hint_),
            "read-ahead", "a hint out of the hints' order");
        if (job.state == State::Reading) ++reading;
        if (job.state == State::Read) entries += job.listing.entries.size();
    }
    TRAVO_CHECK(reading + read_.size() == in_flight_, "read-ahead", "in_flight_ miscounted");
    TRAVO_CHECK(entries == entries_read_, "read-ahead", "entries_read_ miscounted");
#endif
}

ReadAhead::KeySet::node_type ReadAhead::leave_state(Jobs::iterator it) {
    Job& job = it->second;
    KeySet::node_type node;
    if (job.state == State::Waiting) node = waiting_.extract(it);
    if (job.state == State::Read) {
        node = read_.extract(it);
        entries_read_ -= job.listing.entries.size();
    }
    if (job.state == State::Reading) node = std::move(slots_[job.slot].parked);
    if (job.state != State::Waiting) --in_flight_;
    return node;
}

namespace {
template <class Set, class Node>
void insert_node(Set& set, typename Set::value_type value, Node&& node) {
    if (node.empty()) {
        set.insert(value);
        return;
    }
    node.value() = value;
    set.insert(std::move(node));
}
}  // namespace

void ReadAhead::set_state(Jobs::iterator it, State to) {
    KeySet::node_type node = leave_state(it);
    Job& job = it->second;
    job.state = to;
    if (to == State::Waiting) insert_node(waiting_, it, std::move(node));
    if (to == State::Read) {
        insert_node(read_, it, std::move(node));
        entries_read_ += job.listing.entries.size();
    }
    if (to == State::Reading) slots_[job.slot].parked = std::move(node);
    if (to != State::Waiting) ++in_flight_;
}

void ReadAhead::drop(Jobs::iterator it) {
    // Rarely more than one: the walk takes its jobs in order.
    Spent gone = drop_later(it);
}

ReadAhead::Spent ReadAhead::drop_later(Jobs::iterator it) {
    Spent gone;
    gone.place = leave_state(it);
    gone.name = by_dir_.extract(it->second.dir);
    slots_[it->second.slot].id = 0;
    free_slots_.push_back(it->second.slot);
    gone.job = jobs_.extract(it);
    return gone;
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

std::vector<ReadAhead::Spent> ReadAhead::prepare(const std::vector<std::string>& dirs, size_t depth, size_t longest,
                                                 size_t rel_at, const std::shared_ptr<HeldDir>& held,
                                                 const std::vector<std::shared_ptr<HeldDir>>* hint_parents,
                                                 const std::vector<std::shared_ptr<HeldDir>>* hint_selves) {
    std::vector<Spent> fresh(dirs.size());
    Jobs jobs;
    ByDir names;
    KeySet places;
    for (size_t i = 0; i < dirs.size(); ++i) {
        Job job{dirs[i],
                0,
                0,
                State::Waiting,
                false,
                false,
                longest,
                rel_at,
                Listing{},
                hint_selves ? (*hint_selves)[i] : std::make_shared<HeldDir>(),
                hint_parents ? (*hint_parents)[i] : held};
        // Each made alone: its key is filled in where it is queued.
        auto it = jobs.emplace(WalkKey(depth), std::move(job)).first;
        names.emplace(dirs[i], it);
        places.insert(it);
        fresh[i].name = names.extract(names.begin());
        fresh[i].place = places.extract(places.begin());
        fresh[i].job = jobs.extract(it);
    }
    return fresh;
}

size_t ReadAhead::queue(const WalkKey& parent, std::vector<Spent>& fresh, uint32_t first) {
    size_t added = 0;
    for (size_t i = 0; i < fresh.size(); ++i) {
        Spent& made = fresh[i];
        WalkKey& key = made.job.key();
        std::copy(parent.begin(), parent.end(), key.begin());
        key.back() = first + static_cast<uint32_t>(i);
        const std::string& dir = made.job.mapped().dir;
        if (auto old = by_dir_.find(dir); old != by_dir_.end()) {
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
        made.job.mapped().id = next_id_++;
        made.job.mapped().slot = slot;
        auto it = jobs_.insert(std::move(made.job)).position;
        slots_[slot].id = it->second.id;
        slots_[slot].job = it;
        insert_node(waiting_, it, std::move(made.place));
        made.name.mapped() = it;
        by_dir_.insert(std::move(made.name));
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
    std::vector<Spent> fresh = prepare(dirs, parent.size() + 1, longest, 0, held);
    auto lock = hold();
    if (stopping_ || hinted_.load(std::memory_order_relaxed)) return;
    size_t added = queue(parent, fresh, first);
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
    std::vector<Spent> fresh = prepare(dirs, 2, SIZE_MAX, rel_at, nullptr, &parents, &selves);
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
    const size_t added = queue(WalkKey{hint_epoch_}, fresh, first);
    check();
    const bool awaited = dropped && awaited_.load(std::memory_order_relaxed) != 0;
    const size_t idle = idle_;
    lock.unlock();
    // The walk may wait for a job that is gone: it reads that one itself.
    if (awaited) wake_walk();
    wake_workers(added, idle);
}

void ReadAhead::wake_walk() {
    walk_wakes_.fetch_add(1, std::memory_order_release);
    walk_wakes_.notify_one();
}

bool ReadAhead::hand_over(std::vector<Spent>& spent) {
    const uint64_t drops = drops_.load(std::memory_order_relaxed);
    size_t handed = 0, entries = 0;
    while (!jobs_.empty() && jobs_.begin()->second.state == State::Read && ready_.room() > 0) {
        Jobs::iterator next = jobs_.begin();
        const size_t size = next->second.listing.entries.size();
        // A large one goes alone, where the ring is empty.
        const size_t held = ready_entries_.load(std::memory_order_relaxed);
        if (ready_.room() < kReady && held + size > kReadyEntries) break;
        Taken t{WalkKey{}, std::nullopt, next->second.queued_below, std::move(next->second.self)};
        set_state(next, State::Reading);  // its entries leave the window's count
        t.listing = std::move(next->second.listing);
        spent.push_back(drop_later(next));
        t.key = std::move(spent.back().job.key());
        ready_entries_.fetch_add(size, std::memory_order_relaxed);
        ready_.push(Ready{std::move(spent.back().job.mapped().dir), std::move(t), drops});
        ++handed;
        entries += size;
    }
    // Room for workers that ran out of it: woken together once there is
    // room for a good many jobs or entries, not one by one.
    if (short_of_room_ == 0 || handed == 0) return false;
    if ((taken_while_short_ += handed) < kWindow / 8 && entries < kEntryBudget / 8) return false;
    taken_while_short_ = 0;
    return true;
}

void ReadAhead::discard_ready(size_t at) {
    Ready gone = std::move(ready_.at(at));
    if (gone.taken.listing) {
        ready_entries_.fetch_sub(gone.taken.listing->entries.size(), std::memory_order_relaxed);
        give_back(std::move(*gone.taken.listing));
    }
}

std::optional<ReadAhead::Taken> ReadAhead::take_ready(const std::string& dir, bool& passed) {
    passed = false;
    size_t h = ready_.head();
    const size_t t = ready_.tail();
    if (h == t) return std::nullopt;
    // Handed over before a drop of all: stale, and before all the rest.
    const uint64_t drops = drops_.load(std::memory_order_acquire);
    while (h != t && ready_.at(h).drops != drops) discard_ready(h++);
    size_t at = h;
    while (at != t && ready_.at(at).dir != dir) ++at;
    if (at == t) {
        ready_.consume_to(h);
        passed = h != t;  // passed by if it is queued; kept if nothing expected it
        return std::nullopt;
    }
    while (h != at) discard_ready(h++);
    // Moved out whole, so the slot holds no room for its next push to free.
    Ready got = std::move(ready_.at(at));
    ready_entries_.fetch_sub(got.taken.listing ? got.taken.listing->entries.size() : 0, std::memory_order_relaxed);
    ready_.consume_to(at + 1);
    return std::move(got.taken);
}

std::optional<ReadAhead::Taken> ReadAhead::take(const std::string& dir) {
    // Most often handed over already: no turn of the lock.
    bool passed = false;
    if (std::optional<Taken> ready = take_ready(dir, passed)) return ready;
    // The jobs taken, freed only after the lock is let go (declared before
    // it, destroyed after).
    std::vector<Spent> spent;
    spent.reserve(kReady + 1);
    std::optional<Taken> waited;  // what was known of dir before waiting for it
    auto lock = hold();
    for (;;) {
        // With the lock held nothing more is handed over: what the ring
        // holds now is all it will.
        if (std::optional<Taken> ready = take_ready(dir, passed)) return ready;
        // The walk comes in the order it was expected: the nearest job is
        // the one asked for, but where it went elsewhere.
        Jobs::iterator it = jobs_.begin();
        if (it == jobs_.end() || it->second.dir != dir) {
            auto found = by_dir_.find(dir);
            if (found == by_dir_.end()) return waited;
            it = found->second;
        }
        // What the walk passed by it will not come back to; a worker still
        // reading one of them finds it gone and drops what it read. What
        // was handed over lies before all that is queued.
        if (passed) {
            const size_t t = ready_.tail();
            for (size_t h = ready_.head(); h != t; ++h) discard_ready(h);
            ready_.consume_to(t);
        }
        while (jobs_.begin() != it) drop(jobs_.begin());
        if (it->second.state == State::Waiting) {
            Taken taken{WalkKey{}, std::nullopt, it->second.queued_below, it->second.self};
            spent.push_back(drop_later(it));
            taken.key = std::move(spent.back().job.key());
            check();
            return taken;
        }
        if (it->second.state == State::Read) {
            // At the head of the walk's order now: handed over, and taken
            // from the ring the next time round.
            const bool wake = hand_over(spent);
            check();
            if (wake) {
                lock.unlock();
                wake_.notify_all();
                lock = hold();
            }
            continue;
        }
        // Being read: the worker that stores it hands it over and wakes the
        // walk, which sleeps on a word of its own, not on the lock.
        waited = Taken{it->first, std::nullopt, it->second.queued_below, it->second.self};
        awaited_.store(it->second.id, std::memory_order_relaxed);
        const uint32_t seen = walk_wakes_.load(std::memory_order_acquire);
        const bool stopping = stopping_;
        check();
        lock.unlock();
        if (!stopping) walk_wakes_.wait(seen, std::memory_order_acquire);
        awaited_.store(0, std::memory_order_relaxed);
        if (std::optional<Taken> ready = take_ready(dir, passed)) return ready;
        lock = hold();
        if (stopping_) return waited;
    }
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
    wake_walk();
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
    // This worker's listings come back here from the walk.
    const std::shared_ptr<SpareListings> spares = spares_[started_.fetch_add(1, std::memory_order_relaxed)];
    // Jobs handed over to the walk, freed once the lock is let go, and the
    // jobs of a listing's subdirectories, made before it is taken.
    std::vector<Spent> spent, fresh;
    spent.reserve(kReady);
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
        const size_t depth = (*job)->first.size();
        std::shared_ptr<HeldDir> self = (*job)->second.self, parent = (*job)->second.parent;
        const int root_fd = root_fd_;
        check();
        lock.unlock();
        spent.clear();
        fresh.clear();
        if (listing.entries.capacity() == 0) spares->take(listing);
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
        reader.read_open_into(listing, fd, dir, rule_, pseudo_, true, self.get());
        listing.home = spares;
        parent.reset();
        below.clear();
        if (!rel_at)
            for (const auto& sub : listing.subdirs)
                if (sub.first.size() <= longest) below.push_back(sub.first);
        if (!below.empty()) fresh = prepare(below, depth + 1, longest, 0, self);
        self.reset();
        lock = hold();
        if (stopping_) return;
        std::optional<Jobs::iterator> found = job_of(slot, id);
        if (!found) continue;  // passed by meanwhile
        Jobs::iterator it = *found;
#if TRAVO_CHECKING
        TRAVO_CHECK(it->second.state == State::Reading, "read-ahead",
                    "a worker stores a listing in a job it did not take");
#endif
        if (rel_at && !listing.opened && hints_give_way_) {
            // The host spells names otherwise than the hints, it seems: the
            // walk's listings say where it goes from here.
            end_hints();
            check();
            lock.unlock();
            wake_walk();
            lock = hold();
            continue;
        }
        if (rel_at && !listing.opened) {
            // Not there as hinted (a name the host spells otherwise, say):
            // the walk finds it its own way.
            const bool awaited = awaited_.load(std::memory_order_relaxed) == id;
            drop(it);
            check();
            if (!awaited) continue;
            lock.unlock();
            wake_walk();
            lock = hold();
            continue;
        }
        it->second.listing = std::move(listing);
        set_state(it, State::Read);
        // The walk reaches its subdirectories right after it: read on down.
        size_t added = 0;
        if (!it->second.queued_below && !rel_at) {
            added = queue(it->first, fresh, 0);
            it->second.queued_below = added == below.size();
        }
        // At the head of the walk's order: handed over at once, to be taken
        // with no lock.
        const bool roomy = hand_over(spent);
        check();
        const uint64_t awaited = awaited_.load(std::memory_order_relaxed);
        const bool tell = awaited != 0 && (awaited == id || !spent.empty());
        const size_t idle = idle_;
        if (!tell && !roomy && added <= 1) continue;  // nobody to tell: on to the next job
        lock.unlock();
        if (tell) wake_walk();
        if (roomy) wake_.notify_all();
        // This worker takes the next job itself; the others are woken for the rest.
        else
            wake_workers(added > 0 ? added - 1 : 0, idle);
        lock = hold();
    }
}

}  // namespace travo::host
