// A temporary directory removed with everything in it at the end of a test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace travo::test {

class TempDir {
public:
    // mkdtemp fills in the X's inside tmpl itself, hence the writable buffer. If it fails, path_
    // is empty and canonical throws, so no test runs without its directory. Canonical also
    // resolves links in the temporary path, so path() matches resolved paths.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "travo-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
        path_ = std::filesystem::canonical(path_).string();
    }
    ~TempDir() {
        // Adding owner rights to a directory before the increment descends into it lets the walk
        // enter it. Links are passed over because permissions would follow them and change their
        // targets.
        std::error_code ec;
        // Read-only directories would keep their contents.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    void write(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
        std::ofstream(*this / rel, std::ios::binary) << content;
    }
    void mkdir(const std::string& rel) const { std::filesystem::create_directories(*this / rel); }
    // A missing file reads as an empty string; exists() tells the two apart.
    std::string read(const std::string& rel) const {
        std::ifstream in(*this / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The link itself is examined, so a dangling link counts as existing.
    bool exists(const std::string& rel) const {
        return std::filesystem::exists(std::filesystem::symlink_status(*this / rel));
    }

private:
    std::string path_;
};

}  // namespace travo::test
