/*
 * Loads a whole pattern file into memory, then cuts it into lines and appends the usable ones to
 * the caller's list. The descriptor is closed before the first line is looked at, so a bad pattern
 * can return at once.
 */
#include "frontends/linux/pattern_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontends/linux/command_line.h"
#include "platform/host/long_path.h"

namespace travo::linux_cli {

namespace {
// A pattern file is a few lines; anything this long is not one.
constexpr size_t kMostBytes = 16 * 1024 * 1024;

bool only_blanks(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

// `patterns` is added to, not cleared, and keeps the lines before a bad one when this returns
// false.
bool read_pattern_file(const std::string& path, std::vector<std::string>& patterns, std::string& error) {
    const std::string named = "--exclude-from file '" + path + "'";
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before the file type could
    // be checked.
    const int fd = host::open_path(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = named + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = named + " is not a regular file";
        return false;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = named + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // Tested after each read, so the text outgrows the limit by one buffer at most.
        if (text.size() > kMostBytes) {
            ::close(fd);
            error = named + " is longer than 16 MiB";
            return false;
        }
    }
    ::close(fd);
    size_t line_no = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // A last line without a newline still counts.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++line_no;
        // Dropped before the blank test, so an empty line ending in CR LF is skipped too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An empty line counts as blank, so line[0] is there when it is read. A '#' after a blank
        // starts no comment.
        if (only_blanks(line) || line[0] == '#') continue;
        std::string why =
            line.find('\0') != std::string::npos ? "a pattern cannot hold a NUL byte" : pattern_error(line);
        if (!why.empty()) {
            error = named + ", line " + std::to_string(line_no) + ": " + why;
            return false;
        }
        patterns.push_back(std::move(line));
    }
    return true;
}

}  // namespace travo::linux_cli
