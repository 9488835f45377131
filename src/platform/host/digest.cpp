#include "platform/host/digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <xxhash.h>

#include "platform/host/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace travo::host {

namespace {
// Large enough that a read costs little beside hashing it; small enough to
// stay in the cache of the core that hashes it.
constexpr size_t kPiece = 256 * 1024;

std::atomic<uint64_t> g_bytes{0};
std::atomic<DigestPieceHook> g_hook{nullptr};

struct Hashers {
    std::unique_ptr<char[]> buffer{new char[kPiece]};
    EVP_MD_CTX* sha = nullptr;
    XXH3_state_t* xxh = nullptr;
    ~Hashers() {
        if (sha) EVP_MD_CTX_free(sha);
        if (xxh) XXH3_freeState(xxh);
    }
};

// Fetched once: OpenSSL 3 looks an algorithm up anew at every init otherwise.
const EVP_MD* sha256_md() {
    static const EVP_MD* md = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return md;
}

Hashers& hashers() {
    thread_local Hashers h;
    return h;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool same_time(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void unreadable(EntryProps& p, int error) {
    p.digest_state = DigestState::Unreadable;
    p.unreadable_errno = error;
}
}  // namespace

uint64_t digested_bytes() { return g_bytes.load(std::memory_order_relaxed); }

void set_digest_piece_hook(DigestPieceHook hook) { g_hook.store(hook); }

void digest_entry(int dirfd, const char* name, const struct stat& seen, DigestKind kind, EntryProps& p) {
    p.digest_kind = kind;
    p.digest_state = DigestState::None;
    if (kind == DigestKind::None || !S_ISREG(seen.st_mode)) return;
    // O_NONBLOCK: a file put in its place since as a FIFO does not hang the read.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    Fd f{::openat(dirfd, name, flags | O_NOATIME)};
    if (f.fd < 0 && errno == EPERM) f.fd = ::openat(dirfd, name, flags);
    if (f.fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            p.digest_state = DigestState::Changed;
        else
            unreadable(p, errno);
        return;
    }
    struct stat before;
    if (fstat(f.fd, &before) != 0) return unreadable(p, errno);
    if (!S_ISREG(before.st_mode) || before.st_ino != seen.st_ino || before.st_dev != seen.st_dev ||
        before.st_size != seen.st_size || before.st_mtim.tv_sec != seen.st_mtim.tv_sec ||
        before.st_mtim.tv_nsec != seen.st_mtim.tv_nsec) {
        p.digest_state = DigestState::Changed;
        return;
    }
    posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Hashers& h = hashers();
    const bool sha = kind == DigestKind::Sha256;
    if (sha) {
        if (!h.sha) h.sha = EVP_MD_CTX_new();
        if (!h.sha || EVP_DigestInit_ex(h.sha, sha256_md(), nullptr) != 1) return unreadable(p, ENOMEM);
    } else {
        if (!h.xxh) h.xxh = XXH3_createState();
        if (!h.xxh || XXH3_128bits_reset(h.xxh) != XXH_OK) return unreadable(p, ENOMEM);
    }
    const DigestPieceHook hook = g_hook.load(std::memory_order_relaxed);
    uint64_t done = 0;
    for (;;) {
        const ssize_t n = ::read(f.fd, h.buffer.get(), kPiece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unreadable(p, errno);
        }
        if (n == 0) break;
        if (sha ? EVP_DigestUpdate(h.sha, h.buffer.get(), static_cast<size_t>(n)) != 1
                : XXH3_128bits_update(h.xxh, h.buffer.get(), static_cast<size_t>(n)) != XXH_OK)
            return unreadable(p, EIO);
        done += static_cast<uint64_t>(n);
        g_bytes.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        if (hook) hook(f.fd, done);
    }
    struct stat after;
    if (fstat(f.fd, &after) != 0) return unreadable(p, errno);
    if (after.st_size != before.st_size || !same_time(after, before) || done != static_cast<uint64_t>(before.st_size)) {
        p.digest_state = DigestState::Changed;
        return;
    }
    if (sha) {
        unsigned size = 0;
        if (EVP_DigestFinal_ex(h.sha, p.digest, &size) != 1 || size != 32) return unreadable(p, EIO);
    } else {
        XXH128_canonical_t c;
        XXH128_canonicalFromHash(&c, XXH3_128bits_digest(h.xxh));
        std::memcpy(p.digest, c.digest, sizeof c.digest);
    }
    p.digest_state = DigestState::Done;
}

namespace {
// A listing shares its files only where they are large enough to pay for a
// thread's start: a directory of small files is one worker's, beside the
// other workers' directories.
constexpr uint64_t kShareFrom = 32u << 20;

// Threads the run may still start to share a listing's files: TRAVO_THREADS
// less one, across every listing at once, so sharing never runs more
// threads than the run was given.
std::atomic<int>& spare_threads() {
    static std::atomic<int> spare{std::max(read_ahead_threads() - 1, 0)};
    return spare;
}

int take_spare(int wanted) {
    std::atomic<int>& spare = spare_threads();
    int have = spare.load();
    while (have > 0) {
        const int take = std::min(have, wanted);
        if (spare.compare_exchange_weak(have, have - take)) return take;
    }
    return 0;
}
}  // namespace

void digest_entries(int dirfd, std::vector<DigestJob>& jobs, DigestKind kind) {
    uint64_t bytes = 0;
    for (const DigestJob& j : jobs) bytes += static_cast<uint64_t>(j.seen.st_size);
    const int helpers = jobs.size() > 1 && bytes >= kShareFrom ? take_spare(static_cast<int>(jobs.size()) - 1) : 0;
    if (helpers == 0) {
        for (DigestJob& j : jobs) digest_entry(dirfd, j.name.c_str(), j.seen, kind, *j.props);
        return;
    }
    // The largest first, so the last to finish is a small one.
    std::vector<DigestJob*> order;
    order.reserve(jobs.size());
    for (DigestJob& j : jobs) order.push_back(&j);
    std::sort(order.begin(), order.end(),
              [](const DigestJob* a, const DigestJob* b) { return a->seen.st_size > b->seen.st_size; });
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < order.size();)
            digest_entry(dirfd, order[i]->name.c_str(), order[i]->seen, kind, *order[i]->props);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to be had: this one reads the rest
        }
    }
    work();
    for (std::thread& t : threads) t.join();
    spare_threads().fetch_add(helpers);
}

}  // namespace travo::host
