// Files opened as byte channels, copied, and compared by identity or by
// their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/reservations.h"
#include "platform/host/resolver.h"
#include "platform/host/times_before.h"
#include "platform/platform.h"
#include "platform/text_stream.h"

namespace travo::host {

// Writes every byte, through interruptions; false when a write fails.
bool write_fully(int fd, const char* data, size_t size);
// Room for n more bytes at the position of the open file fd, so a later
// write into it cannot fail for lack of space or by the file-size limit; the
// position stays where it was. Nothing of it shows in the file, even when
// the process is killed: the blocks are taken past its end where the file
// system can, and the limit is asked of the process; elsewhere the room is
// written, and release_room gives back what is past the position.
bool reserve_room(int fd, size_t n);
void release_room(int fd);

enum class Copy { Done, NotOpened, Partial };

class FileAccess {
public:
    FileAccess(Resolver& resolver, const Reservations& reservations, TimesBefore& times_before)
        : resolver_(resolver), reservations_(reservations), times_before_(times_before) {}

    // Writing truncates, but never follows a link in the last component, and
    // a name this process reserved is written only while it is still the
    // file that was reserved. Only regular files open.
    std::unique_ptr<ByteChannel> open(const std::string& path, OpenMode mode);
    // Partial: the target was opened and written in part.
    Copy copy(const std::string& from, const std::string& to);
    // Whether the entry at a is the file b leads to (a link at b followed).
    bool same_file(const std::string& a, const std::string& b);
    // Whether the regular file at a holds the bytes of the one b leads to.
    bool same_bytes(const std::string& a, const std::string& b);
    // The inode of the file a path leads to; 0 when there is none.
    uint64_t file_id(const std::string& path);
    // Where the directory a path leads to stands: its path with links
    // resolved, and its device and inode; empty when it leads to none.
    std::optional<TreeOrigin> dir_origin(const std::string& path);

private:
    Resolver& resolver_;
    const Reservations& reservations_;
    TimesBefore& times_before_;
};

}  // namespace travo::host
