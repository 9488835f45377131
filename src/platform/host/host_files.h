// The files facet over the host: the form's drives, directories, listings,
// removals, working files and text files on the POSIX file system. A form
// gives its own listing, label, current directory, copy and free names.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/form_traits.h"
#include "platform/host/host_fs.h"
#include "platform/host/host_process.h"
#include "platform/platform.h"

namespace travo::host {

class HostFiles : public Files {
public:
    // Over the platform's file system, in the form's numbering and names;
    // what it tells the user, it tells through the process facet.
    HostFiles(HostFs& fs, const FormTraits& traits, HostProcess& process)
        : fs_(fs), traits_(traits), process_(process) {}

    // In the form's numbering, which its traits give.
    int current_drive() override;
    bool select_drive(int drive) override;
    bool change_dir(const std::string& path) override;
    bool start_dir_is_working_dir() override;
    bool names_host_path(const std::string& text) override;
    bool same_file(const std::string& a, const std::string& b) override;
    bool file_exists(const std::string& path) override;
    bool delete_file(const std::string& path) override;
    bool remove_dir(const std::string& path) override;
    bool same_bytes(const std::string& a, const std::string& b) override;
    uint64_t file_id(const std::string& path) override;
    bool is_standard_stream(const std::string& path) override;
    std::optional<TreeOrigin> tree_origin(const std::string& search_path) override;
    Removal delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile& seen) override;
    Removal remove_dir_beneath(const std::string& root, const std::string& relative) override;
    Removal removal_verdict(const std::string& root, const std::string& relative, bool directory,
                            const ListedFile& seen) override;
    bool keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) override;
    void expect_dirs_below(const std::string& search_path) override { fs_.lister().expect_dirs_below(search_path); }
    void read_ahead(std::optional<int> threads) override;
    void expect_dirs(const std::vector<std::string>& relative) override { fs_.lister().expect_dirs(relative); }
    void check_names_with(bool (*check)(std::string_view)) override { fs_.lister().check_names_with(check); }
    void shade_names_with(bool (*shade)(std::string_view, std::string&)) override {
        fs_.lister().shade_names_with(shade);
    }
    bool hidden_by_case_twin(const std::string& path) override;
    std::optional<std::string> unique_name() override;
    std::optional<std::string> reserve_replacement(const std::string& path) override;
    bool replace_file(const std::string& fresh, const std::string& path) override;
    std::unique_ptr<TextStream> open_text(const std::string& path, OpenMode mode) override;

protected:
    // The host listing of the pattern's directory and the name pattern;
    // `failed` tells a directory that could not be read, which lists nothing.
    Listing listing_for(const std::string& pattern, std::string& name_pattern, bool& failed);
    std::unique_ptr<DirSearch> search_of(std::vector<FindEntry> entries, bool failed = false);
    // A directory search over a listing, each entry passed through the
    // form's record: those the mask and the name pattern let through, names
    // in upper case where the form shows them so. Hidden, system and
    // directory entries come only when the mask names them.
    std::unique_ptr<DirSearch> search_matching(Listing listing, const std::string& name_pattern, unsigned mask,
                                               bool failed, bool upper_case = false);
    // Creates the name exclusively; 0 reserved, 1 taken, -1 cannot be made.
    int reserve(const std::string& path);
    // The first free name by the form's rule in the directory `dir` (empty,
    // or a DOS path ending in a backslash), reserved there.
    virtual std::optional<std::string> unique_name_in(const std::string& dir) = 0;

    HostFs& fs() { return fs_; }
    HostProcess& process() { return process_; }

private:
    // One line on standard error for a removal the host refused.
    void tell_refusal(const std::string& path, const Refused& why);

    HostFs& fs_;
    const FormTraits& traits_;
    HostProcess& process_;
    bool told_no_start_dir_ = false;
};

}  // namespace travo::host
