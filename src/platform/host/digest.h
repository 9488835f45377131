// Content digests of regular files, taken where a directory is read (on
// the read-ahead's workers, each file by one of them): SHA-256 through
// OpenSSL's libcrypto, which uses the CPU's SHA instructions, or XXH3-128
// through libxxhash for change detection alone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace travo::host {

// The digest of the regular file `name` in the open directory `dirfd`, as
// lstat saw it (`seen`), into p: Done with the digest; Changed when the file
// is not the one seen, or its size or time moved while it was read, or it
// gave another count of bytes than its size (never a digest of bytes that
// were not all there at once); Unreadable, with the errno, when it could
// not be opened or read. Read in pieces through one buffer of the thread's.
void digest_entry(int dirfd, const char* name, const struct stat& seen, DigestKind kind, EntryProps& p);

// A regular file of a listing to digest: its name and what lstat saw, and
// where its digest goes.
struct DigestJob {
    std::string name;
    struct stat seen;
    EntryProps* props;
};
// The digests of a listing's files, all of the open directory `dirfd`. A
// listing whose files are few and large is shared with idle threads of the
// run's (TRAVO_THREADS in all, each file whole by one), so a directory of
// large files is not read by one thread alone; others on this thread.
void digest_entries(int dirfd, std::vector<DigestJob>& jobs, DigestKind kind);

// Bytes read for digests by every thread so far, for the progress line.
uint64_t digested_bytes();

// Tests: called after each piece is read, with the file's descriptor and
// the bytes read of it so far; null for none.
using DigestPieceHook = void (*)(int fd, uint64_t done);
void set_digest_piece_hook(DigestPieceHook hook);

}  // namespace travo::host
