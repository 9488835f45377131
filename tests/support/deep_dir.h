// A chain of directories whose path is longer than one system call takes
// (PATH_MAX), made and removed with mkdirat, openat and unlinkat, each step
// below the one before: no path of it is ever given whole.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace travo::test {

class DeepDir {
public:
    // Below the directory `base`, components `name` until the path passes
    // `at_least` bytes.
    DeepDir(const std::string& base, const std::string& name, size_t at_least = 2 * PATH_MAX)
        : base_(base), name_(name), path_(base) {
        int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd >= 0 && path_.size() <= at_least) {
            mkdirat(fd, name.c_str(), 0755);
            int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(fd);
            fd = next;
            path_ += "/" + name;
        }
        fd_ = fd;
    }
    ~DeepDir() {
        if (fd_ >= 0) close(fd_);
        int fd = open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        remove_below(fd, name_);
        unlinkat(fd, name_.c_str(), AT_REMOVEDIR);
        if (fd >= 0) close(fd);
    }
    DeepDir(const DeepDir&) = delete;
    DeepDir& operator=(const DeepDir&) = delete;

    bool made() const { return fd_ >= 0; }
    // The deepest directory, open, and its whole path.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Below the deepest directory, made with the directories on the way.
    void write(const std::string& rel, const std::string& content) const {
        int at = dup(fd_);
        size_t from = 0;
        for (size_t cut; at >= 0 && (cut = rel.find('/', from)) != std::string::npos; from = cut + 1) {
            const std::string part = rel.substr(from, cut - from);
            mkdirat(at, part.c_str(), 0755);
            int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(at);
            at = next;
        }
        if (at < 0) return;
        int f = openat(at, rel.substr(from).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        close(at);
        if (f < 0) return;
        [[maybe_unused]] ssize_t n = ::write(f, content.data(), content.size());
        close(f);
    }

private:
    // Everything below the directory `name` in the open directory fd.
    static void remove_below(int fd, const std::string& name) {
        int dir = fd >= 0 ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (dir < 0) return;
        fchmod(dir, 0700);
        std::vector<std::pair<std::string, bool>> entries;
        if (DIR* d = fdopendir(dup(dir))) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") entries.emplace_back(n, e->d_type == DT_DIR);
            }
            closedir(d);
        }
        for (const auto& [n, is_dir] : entries) {
            if (is_dir) remove_below(dir, n);
            unlinkat(dir, n.c_str(), is_dir ? AT_REMOVEDIR : 0);
        }
        close(dir);
    }

    std::string base_, name_, path_;
    int fd_ = -1;
};

}  // namespace travo::test
