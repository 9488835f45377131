// The host file system seen through the drive table: DOS paths resolved to
// host paths case-insensitively and kept inside their drive, directory
// listings, link-safe deletion, and files opened as byte channels.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/dos_time.h"
#include "platform/host/drive_table.h"
#include "platform/platform.h"
#include "platform/text_stream.h"

namespace travo::host {

// A listed entry in the find record both forms use.
using HostEntry = FindEntry;

enum class Lookup { Found, NotFound, NotReady };

struct Resolved {
    Lookup status = Lookup::NotFound;
    int drive = -1;
    std::vector<std::string> parts;  // host spelling below the drive's root
    std::string host;                // the host path
};

class HostFs {
public:
    HostFs(DriveTable table, const std::string& cwd);

    const DriveTable& drives() const { return table_; }
    int current_drive() const { return current_; }
    bool select_drive(int drive);
    // "L:\" and the current directory of the current drive, host spelling.
    std::string current_dir() const;
    bool change_dir(const std::string& path);

    // Found: every part exists. NotFound: the last part does not (its
    // spelling is kept, so a file can be created as named) or a directory on
    // the way is missing.
    Resolved resolve(const std::string& path);

    // Entries in the host's listing order; "." and ".." first in every
    // directory but a drive's root. False when the directory cannot be read.
    bool list(const std::string& dir, std::vector<HostEntry>& out);

    bool same_file(const std::string& a, const std::string& b);
    int delete_file(const std::string& path);
    int remove_dir(const std::string& path);
    // 0 = created new and empty; 1 = the name is taken; -1 = it cannot be made.
    int create_exclusive(const std::string& path);
    std::unique_ptr<ByteChannel> open(const std::string& path, OpenMode mode);
    bool copy(const std::string& from, const std::string& to);
    std::optional<std::string> label(int drive) const;

private:
    // The drive of a DOS path (-1 when not in the table) and its components
    // below the drive's root, current directory applied.
    int absolute_parts(const std::string& path, std::vector<std::string>& parts) const;
    std::optional<std::string> host_dir(int drive, const std::vector<std::string>& parts, size_t n);
    std::optional<std::string> find_name(const std::string& dir, const std::string& name);
    int open_parent_nofollow(const Resolved& r);
    void forget(const Resolved& r, bool was_directory);

    DriveTable table_;
    int current_ = 2;
    std::array<std::vector<std::string>, 26> cwd_;
    std::unordered_map<std::string, std::string> dir_cache_;
    // Case-folded names of recently scanned directories; name "" = ambiguous.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> fold_index_;
    DosTimeCache times_;
};

// Writes every byte, through interruptions; false when a write fails.
bool write_fully(int fd, const char* data, size_t size);

// The host's own facts the drive table needs.
DirProbe posix_dir_probe();
// The process's working directory, canonical.
std::string host_cwd();

}  // namespace travo::host
