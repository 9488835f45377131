// Host paths of any length. The system takes a path of at most PATH_MAX
// bytes in one call, and a drive's directory may lie deeper than that; a
// longer path is reached a piece at a time, each piece's directory opened
// below the one before, and the call made on the last piece relative to
// that directory. Links on the way are followed as one call would follow
// them, so a path means what it meant. A shorter path goes to the call as
// it is.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace travo::host {

// A path as an *at call takes it: a directory (AT_FDCWD, or one opened on
// the way and closed with this) and the rest of the path below it, which
// lies in `path`: the path outlives this.
class PathAt {
public:
    explicit PathAt(const std::string& path);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    // False when a directory on the way cannot be opened; errno tells why.
    bool ok() const { return ok_; }
    int dir() const { return dir_; }
    const char* rest() const { return rest_; }

private:
    int dir_ = AT_FDCWD;
    bool ok_ = true;
    const char* rest_ = "";
};

// open, stat (lstat where follow is false) and unlink of a path of any
// length, with their results and errno.
int open_path(const std::string& path, int flags, mode_t mode = 0);
int stat_path(const std::string& path, struct stat& st, bool follow = true);
int unlink_path(const std::string& path);

// The canonical path of the directory a path leads to, as realpath gives it
// but of any length; nullopt when it is no directory or cannot be reached.
// One too long for realpath is found from the directory upwards, as
// getcwd finds a long one: each directory above it must be readable.
std::optional<std::string> canonical_dir(const std::string& path);
// The working directory, of any length; nullopt when it cannot be told.
std::optional<std::string> working_dir();

}  // namespace travo::host
