// Directories read ahead of a walk by worker threads. The walk stays
// sequential and goes depth first, in listing order: while it works on one
// directory, the workers already read the directories it will reach next,
// nearest first, and the walk takes each listing when it gets there. A
// worker that has read a directory queues its subdirectories at once, so the
// read-ahead keeps going down without waiting for the walk. A walk that
// follows a list of its own (a compare follows its master file) may say
// instead where it goes: from its first hint on, the jobs are the hinted
// directories in the order given, and listings queue nothing. Memory stays
// bounded: directories read or being read, entries read and not yet taken,
// and directories queued are each limited, and what lies farthest ahead
// gives way first.
#pragma once

#include <pthread.h>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/dir_reader.h"
#include "platform/host/held_dir.h"
#include "platform/host/spare_listings.h"
#include "platform/host/spsc_ring.h"

namespace travo::host {

// Where a directory comes in the walk: the place of each directory on its
// way among its parent's subdirectories. Ordered as these sequences are, the
// keys give the walk's order.
using WalkKey = std::vector<uint32_t>;

class ReadAhead : private StatHelpers {
public:
    // Up to `workers` threads reading with the rule, each on a small stack;
    // as many as the system lets start (perhaps none: see workers()).
    ReadAhead(int workers, NameRule rule, PseudoFs pseudo);
    size_t workers() const { return threads_.size(); }
    // The core's check of each name, from the next directory a worker reads on.
    void check_names_with(bool (*check)(std::string_view)) { check_.store(check, std::memory_order_relaxed); }
    // The core's shade form of each name, the same way.
    void shade_names_with(bool (*shade)(std::string_view, std::string&)) {
        shade_.store(shade, std::memory_order_relaxed);
    }
    // The workers as helpers of another reader with a wide directory.
    StatHelpers* helpers() { return this; }
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The walk went where nothing expected it: what was queued is dropped,
    // and the key of a directory to expect below is given.
    WalkKey restart();
    // The walk will reach these directories (host paths below a drive's
    // root), the subdirectories of the directory at `parent` from the one at
    // place `first` on. Below them, only host paths up to `longest` bytes:
    // the walk goes no deeper than its paths can reach. held: their
    // parent, where it is held open.
    void expect(const WalkKey& parent, const std::vector<std::string>& dirs, uint32_t first = 0,
                size_t longest = SIZE_MAX, std::shared_ptr<HeldDir> held = nullptr);

    // The walk listed the directory at host path `path` (at `key` when it
    // was expected) and found these subdirectories in it, in its order. Read
    // ahead only once the walk is seen to go down into a directory it
    // listed: a walk of one level never waits for what it will not read.
    // The walk's own thread only.
    void listed(const std::string& path, std::optional<WalkKey> key, std::vector<std::string> subdirs, size_t longest,
                std::shared_ptr<HeldDir> held = nullptr);

    // Hints: the walk's directories below the host directory `root` (the
    // user's path to it may lead through links) will come in the order
    // hinted. Before any hint, on the walk's thread; once only.
    // give_way: the first hinted directory that does not open ends the
    // hints, and the listings' order is read ahead again; for a form whose
    // names need not be spelt as the host spells them.
    void hint_root(const std::string& root, bool give_way = false);
    // The next directories of the walk, paths below the root with
    // components joined by backslashes; a component the rule does not hold
    // makes a path no hint. Callable from any one thread besides the walk's.
    // A hinted directory is opened a component at a time from the root, no
    // link followed, so a hint never reads outside the tree.
    void hint(const std::vector<std::string>& relative);
    bool hinted() const { return hinted_.load(std::memory_order_acquire); }

    struct Taken {
        WalkKey key;
        std::optional<Listing> listing;  // none: the walk reads it itself
        bool queued_below = false;       // its subdirectories are expected already
        std::shared_ptr<HeldDir> held;   // the directory, held open where a worker read it
    };
    // What is known of dir: its key, and its listing when a worker has read
    // it or is reading it (then waits for it); nullopt when it was not
    // expected. A directory still waiting for a worker is the walk's: it
    // leaves the queue, and the walk reads it at once rather than sleep
    // until a worker is free. What comes before dir in the walk is passed by
    // and dropped.
    std::optional<Taken> take(const std::string& dir);
    // Stops and joins the workers; nothing is read after.
    void stop();
    // Directories queued and not yet read.
    size_t unread();

    // Directories read or being read and not yet taken, entries they hold,
    // and directories queued, at most.
    static constexpr size_t kWindow = 1024;
    static constexpr size_t kEntryBudget = 1 << 16;
    static constexpr size_t kQueueLimit = 1 << 14;
    // Listings handed over ahead of the walk, at most: the read jobs at the
    // head of its order, moved out of the queue by whoever holds the lock
    // when they are, and taken by the walk with no lock.
    static constexpr size_t kReady = 32;
    static constexpr size_t kReadyEntries = kEntryBudget / 8;

private:
    // The hand-over's invariants, held whenever the lock is let go:
    // - every job is in by_dir_ under its directory, and nothing else is;
    //   every job owns the slot slots_[job.slot], which holds its id and
    //   leads to it; a free slot holds id 0 and is in free_slots_;
    // - waiting_ holds exactly the Waiting jobs, read_ exactly the Read ones;
    // - in_flight_ counts the jobs Reading or Read, entries_read_ the
    //   entries the Read jobs hold; a Waiting job holds none;
    // - job ids are unique and below next_id_;
    // - idle_ counts waiting workers, of whom short_of_room_ had no room;
    // - a worker stores a listing only in the job it took to read (the same
    //   id, still Reading); the walk takes a job's listing only when Read,
    //   waits only for a Reading one, and takes a Waiting one out to read
    //   it itself;
    // - a job holds a listing's entries and names only while Read;
    // - once hinted_, every job is a hint (rel_at > 0) keyed {hint_epoch_,
    //   n} with n below next_hint_; before, none is.
    enum class State { Waiting, Reading, Read };
    struct Job {
        std::string dir;
        uint64_t id = 0;
        uint32_t slot = 0;  // where a worker finds it again by its id
        State state = State::Waiting;
        bool queued_below = false;
        bool evicted = false;  // read once and given way: not given way again
        size_t longest = SIZE_MAX;
        size_t rel_at = 0;  // a hint: where in dir its path below the root begins
        Listing listing;
        // The directory once read, held open for its subdirectories; its
        // parent, whose descriptor opens it where there is one.
        std::shared_ptr<HeldDir> self, parent;
    };
    using Jobs = std::map<WalkKey, Job>;
    struct ByKey {
        bool operator()(Jobs::iterator a, Jobs::iterator b) const { return a->first < b->first; }
    };
    using KeySet = std::set<Jobs::iterator, ByKey>;
    // A job by its id: a worker that read one, and the walk waiting for one,
    // find it again by an index and a compare, with no path hashed.
    struct Slot {
        uint64_t id = 0;  // 0: free
        Jobs::iterator job;
        KeySet::node_type parked;  // while Reading, its node of waiting_ or read_, kept for the next
    };
    using ByDir = std::unordered_map<std::string, Jobs::iterator>;
    // A job's nodes out of the map and the sets, or made ready for them: no
    // allocation and no free with the lock held, where another thread's
    // heap lock would hold every thread waiting for this one.
    struct Spent {
        Jobs::node_type job;
        ByDir::node_type name;
        KeySet::node_type place;
    };
    std::optional<Jobs::iterator> job_of(uint32_t slot, uint64_t id) const {
        if (slot >= slots_.size() || slots_[slot].id != id) return std::nullopt;
        return slots_[slot].job;
    }

    void work();
    // A worker's wide directory, its entries looked at by every worker free
    // to help: the nearest job waits for no one's lstats.
    void offer(EntryStats* stats) override;
    void withdraw(EntryStats* stats) override;
    // Runs an offer not all taken yet, the lock let go meanwhile; false when
    // there is none.
    bool help(std::unique_lock<std::mutex>& lock);
    // hint's work; the lock is held only while it owns it.
    void queue_hints(const std::vector<std::string>& relative, std::unique_lock<std::mutex>& lock);
    // A worker's loop, on the lock it holds between reads.
    void read_jobs(std::unique_lock<std::mutex>& lock);
    // The jobs of the directories, made with the lock let go, keyed below
    // a key of depth-1 components. held: their parent; hint_parents: each
    // one's own instead, and hint_selves the directory each holds open.
    static std::vector<Spent> prepare(const std::vector<std::string>& dirs, size_t depth, size_t longest,
                                      size_t rel_at = 0, const std::shared_ptr<HeldDir>& held = nullptr,
                                      const std::vector<std::shared_ptr<HeldDir>>* hint_parents = nullptr,
                                      const std::vector<std::shared_ptr<HeldDir>>* hint_selves = nullptr);
    // Queues the prepared jobs under their keys, taking the nodes it uses
    // from fresh; makes room by dropping the farthest jobs still waiting.
    // How many were queued.
    size_t queue(const WalkKey& parent, std::vector<Spent>& fresh, uint32_t first);
    void drop(Jobs::iterator it);
    // Out of every set as drop, but handed back whole: the caller frees it
    // once the lock is let go.
    Spent drop_later(Jobs::iterator it);
    void drop_all();
    // A hint did not open where they give way: all go, and so do the hints.
    void end_hints();
    // Memory ran out: the read-ahead stops, dropping what it holds.
    void give_up(std::unique_lock<std::mutex>& lock);
    // Out of the sets and counts of its state, then into those of the next;
    // the node of its set goes along.
    KeySet::node_type leave_state(Jobs::iterator it);
    void set_state(Jobs::iterator it, State state);
    // The next job for a worker; no_room: one waits, but the window or the
    // budget is full of jobs nearer the walk.
    std::optional<Jobs::iterator> next_to_read(bool& no_room);
    // The invariants above, checked with the lock held in a Debug build or
    // one with TRAVO_CHECKS: the counts every time, every job where they are
    // few enough for the tests to stay quick.
    void check();
    // Held for a few map operations only; a thread wakes others only after
    // letting it go. A spin before sleeping paid nothing measurable
    // (bench/hold_spin.py), so a thread sleeps for it at once.
    std::unique_lock<std::mutex> hold();
    // The walk's: what take() finds among the listings it took ahead.
    std::optional<Taken> take_ready(const std::string& dir, bool& passed);
    // Wakes up to `jobs` of `idle` workers; called with the lock let go.
    void wake_workers(size_t jobs, size_t idle);
    // With the lock held: the read jobs at the head of the walk's order into
    // the ring the walk takes from, as far as it has room; their map nodes
    // into spent, for the caller to free once it lets the lock go. Whether
    // workers short of room should be woken for the room this made.
    bool hand_over(std::vector<Spent>& spent);
    // The walk waits for a job being read, or for anything that ends the
    // wait: whoever reads it, drops it or stops calls wake_walk with the
    // lock let go, and only when the walk waits.
    void wake_walk();

    const NameRule rule_;
    const PseudoFs pseudo_;
    std::mutex mu_;
    std::condition_variable wake_;    // workers: a job to read, room, or stop
    std::condition_variable helped_;  // a reader: its helpers are out of its offer
    struct Offer {
        EntryStats* stats;
        size_t helping = 0;  // workers in its run()
    };
    std::list<Offer> offers_;
    Jobs jobs_;              // in the walk's order
    KeySet waiting_, read_;  // jobs in these states, in the walk's order
    ByDir by_dir_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_slots_;
    uint32_t epoch_ = 0;
    uint64_t next_id_ = 1;
    // The job the walk waits for, 0 for none; set and cleared with the
    // lock held, read without it.
    std::atomic<uint64_t> awaited_{0};
    std::atomic<uint32_t> walk_wakes_{0};  // the word the walk sleeps on
    size_t in_flight_ = 0;                 // jobs read or being read
    size_t entries_read_ = 0;              // held by read jobs not yet taken
    size_t idle_ = 0;                      // workers waiting for a job
    size_t short_of_room_ = 0;             // of them, those with a job they had no room for
    size_t taken_while_short_ = 0;
    bool stopping_ = false;
    // Hints: the root's host path and an open descriptor of it (-1 until
    // hint_root), the epoch of their keys and the place of the next one.
    std::string root_;
    int root_fd_ = -1;
    std::atomic<bool> hinted_{false};
    bool hints_give_way_ = false;
    bool hints_over_ = false;  // ended by a miss: no more are taken
    uint32_t hint_epoch_ = 0;
    uint32_t next_hint_ = 0;
    // The hinting thread's alone: the hinted directories above the last
    // hint, each with what it will hold open for the hints below it.
    std::vector<std::pair<std::string, std::shared_ptr<HeldDir>>> hint_above_;
    std::vector<pthread_t> threads_;
    std::atomic<bool (*)(std::string_view)> check_{nullptr};
    std::atomic<bool (*)(std::string_view, std::string&)> shade_{nullptr};
    // The walk's shape, seen by its thread alone.
    bool descending_ = false;                // the walk went down into a directory it listed
    std::vector<std::string> last_subdirs_;  // until then, those of the last listing
    // Listings handed over, in the walk's order, each with its directory and
    // the count of drops of all when it was (a later drop of all, on any
    // thread, makes it stale). Pushed with the lock held, taken by the walk.
    struct Ready {
        std::string dir;
        Taken taken;
        uint64_t drops = 0;
    };
    SpscRing<Ready, kReady> ready_;
    std::atomic<size_t> ready_entries_{0};  // the entries they hold
    std::atomic<uint64_t> drops_{0};
    // The walk's: out of the ring, and the listing back to its worker.
    void discard_ready(size_t at);
    // Each worker's listings, back from the walk for their room.
    std::vector<std::shared_ptr<SpareListings>> spares_;
    std::atomic<size_t> started_{0};
};

// Worker threads as asked (at most 64), else from TRAVO_THREADS, else from
// the cores of the affinity mask (threads_for_cores); 1 or fewer reads
// sequentially.
int read_ahead_threads(std::optional<int> asked = std::nullopt);
// The cores up to four; of more, all but the two the walk and the master
// file's reader keep half busy; at least 1, at most 8.
int threads_for_cores(long cores);

}  // namespace travo::host
