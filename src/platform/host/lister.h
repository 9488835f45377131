// Directory listings for the walk: read here or taken from the read-ahead,
// which nothing else talks to, and recorded for the lookups and removals
// after them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/dir_reader.h"
#include "platform/host/listed_dirs.h"
#include "platform/host/read_ahead.h"
#include "platform/host/resolver.h"
#include "platform/host/times_before.h"

namespace travo::host {

class Lister {
public:
    Lister(Resolver& resolver, ListedDirs& listed, const TimesBefore& times_before)
        : resolver_(resolver), listed_(listed), times_before_(times_before) {}
    ~Lister();
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;

    // Worker threads that read directories ahead of the walk; the listings
    // the walk gets stay exactly those it would read itself.
    // path_limit: the longest DOS path the walk names, 0 for no limit.
    void start_read_ahead(int workers, size_t path_limit);
    void stop_read_ahead();
    // The walk's directories below the directory at DOS path search_path
    // will be hinted (ReadAhead::hint_root); on the walk's thread.
    void expect_dirs_below(const std::string& search_path);
    // The next of them, from the thread that hints.
    void expect_dirs(const std::vector<std::string>& relative);
    // The core's check of each name, made where each directory is read.
    void check_names_with(bool (*check)(std::string_view));
    // The core's shade form of each name, made there too.
    void shade_names_with(bool (*shade)(std::string_view, std::string&));
    // Entries in the host's listing order, only names the form holds; "."
    // and ".." first in every directory but a drive's root. A kernel pseudo
    // file system lists as an empty directory. False when the directory
    // cannot be read. The listing comes as it was read, here or by a worker;
    // its fold index and subdirectories stay here.
    bool list(const std::string& dir, Listing& out);
    // Names the listings left out because the form cannot hold them.
    long hidden_names() const { return hidden_; }

private:
    Resolver& resolver_;
    ListedDirs& listed_;
    const TimesBefore& times_before_;
    std::optional<PseudoFs> pseudo_;
    std::unique_ptr<ReadAhead> ahead_;
    size_t walk_path_limit_ = 0;
    long hidden_ = 0;
    bool (*check_)(std::string_view) = nullptr;
    bool (*shade_)(std::string_view, std::string&) = nullptr;
    DirReader reader_;  // the walk's own
    // The directories above the one listed last, nearest last, each held
    // open where its listing was the walk's or a worker's that kept it: a
    // subdirectory is opened by its name in its parent, not from the root.
    std::vector<std::pair<std::string, std::shared_ptr<HeldDir>>> above_;
};

}  // namespace travo::host
