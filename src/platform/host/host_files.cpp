/*
 * Carries out the core's file calls on the host, mostly by passing them to the resolver, lister,
 * remover, reservations and file access behind fs_. On the way it converts drive numbers by the
 * form's base and turns status codes into booleans. A search starts in listing_for, which splits
 * the pattern and reads the directory, and goes on in search_matching, which filters the listing
 * as the walk asks for entries. What the user must be told goes through process_.
 */
#include "platform/host/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/ascii.h"
#include "platform/host/dos_names.h"
#include "platform/host/long_path.h"
#include "platform/host/read_ahead.h"
#include "platform/host/spare_listings.h"

namespace travo::host {

namespace {
// Hands out entries made beforehand, with no mask or pattern applied. Each is moved out, so the
// list can be walked only once.
class ListedSearch : public DirSearch {
public:
    ListedSearch(std::vector<FindEntry> entries, bool failed) : entries_(std::move(entries)), failed_(failed) {}
    bool failed() const override { return failed_; }
    bool next(FindEntry& entry) override {
        if (at_ >= entries_.size()) return false;
        entry = std::move(entries_[at_++]);
        return true;
    }

private:
    std::vector<FindEntry> entries_;
    size_t at_ = 0;
    bool failed_;
};

// A listing handed to the core record by record, each filled into the
// walk's own so that its name keeps its room; what the mask or the pattern
// leaves out is passed over as the walk goes.
class BlockSearch : public DirSearch {
public:
    // left_out_ keeps those of the three bits that the mask lacks. A mask of ATTR_DIRECTORY leaves
    // out hidden and system entries, and a mask of 0 leaves out directories too; other attribute
    // bits never exclude an entry.
    BlockSearch(Listing listing, std::string pattern, unsigned mask, bool failed, bool upper_case)
        : listing_(std::move(listing)),
          pattern_(std::move(pattern)),
          left_out_(static_cast<uint16_t>(ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY) & ~mask),
          failed_(failed),
          upper_case_(upper_case) {}
    // Back to the worker that read it, which reads into its room again.
    ~BlockSearch() override { give_back(std::move(listing_)); }
    BlockSearch(const BlockSearch&) = delete;
    BlockSearch& operator=(const BlockSearch&) = delete;
    bool failed() const override { return failed_; }
    bool next(FindEntry& entry) override {
        while (at_ < listing_.entries.size()) {
            const ListedEntry& e = listing_.entries[at_++];
            if (e.attrib & left_out_) continue;
            // The pattern sees the name as the form shows it.
            listing_.fill(e, entry);
            // Neither a blank nor the shade byte has a case: the shade
            // form of the upper-case name is the upper-case shade form.
            if (upper_case_) {
                // The case changes before the match, so a file data.mst is tried against the
                // pattern as DATA.MST.
                make_upper(entry.name);
                if (entry.shade > 0) make_upper(entry.shaded);
            }
            if (find_pattern_match(pattern_, entry.name)) return true;
        }
        // By now entry may hold a name that the pattern turned down, so it means something only
        // after true.
        return false;
    }

private:
    Listing listing_;
    size_t at_ = 0;
    std::string pattern_;
    uint16_t left_out_;
    bool failed_;
    bool upper_case_;
};

}  // namespace

void HostFiles::read_ahead(std::optional<int> threads) {
    if (int workers = read_ahead_threads(threads); workers > 1)
        fs_.lister().start_read_ahead(workers, traits_.path_limit);
}

Listing HostFiles::listing_for(const std::string& pattern, std::string& name_pattern, bool& failed) {
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    name_pattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    Listing listing;
    failed = !fs_.lister().list(dir, listing);
    if (failed) listing.entries.clear();  // a directory that cannot be read lists nothing
    return listing;
}

std::unique_ptr<DirSearch> HostFiles::search_of(std::vector<FindEntry> entries, bool failed) {
    return std::make_unique<ListedSearch>(std::move(entries), failed);
}

std::unique_ptr<DirSearch> HostFiles::search_matching(Listing listing, const std::string& name_pattern, unsigned mask,
                                                      bool failed, bool upper_case) {
    return std::make_unique<BlockSearch>(std::move(listing), name_pattern, mask, failed, upper_case);
}

int HostFiles::reserve(const std::string& path) { return fs_.reservations().create_exclusive(path); }

std::optional<std::string> HostFiles::unique_name() { return unique_name_in(""); }

// Reserves a free name for the new contents of the file at path: for C:\DATA\M.MST, one in
// C:\DATA\, which replace_file can later put in place. The check comes first, so a file that
// cannot be replaced leaves no reserved name behind.
std::optional<std::string> HostFiles::reserve_replacement(const std::string& path) {
    if (!fs_.reservations().replaceable(path)) return std::nullopt;
    // Beside the file, so that putting it in place is a rename in one directory.
    std::string dir = path.substr(0, last_component_at(path));
    auto name = unique_name_in(dir);
    if (!name) return std::nullopt;
    return dir + *name;
}

bool HostFiles::replace_file(const std::string& fresh, const std::string& path) {
    return fs_.reservations().replace(fresh, path) == 0;
}

// The resolver numbers drives without the form's base. With a base of 1 its drive 2 is shown as 3,
// and select_drive turns 3 back into 2.
int HostFiles::current_drive() { return fs_.resolver().current_drive() + traits_.drive_base; }

bool HostFiles::select_drive(int drive) { return fs_.resolver().select_drive(drive - traits_.drive_base); }

bool HostFiles::change_dir(const std::string& path) { return fs_.resolver().change_dir(path); }

bool HostFiles::same_file(const std::string& a, const std::string& b) { return fs_.access().same_file(a, b); }

bool HostFiles::file_exists(const std::string& path) { return fs_.resolver().resolve(path).status == Lookup::Found; }

// Through HostFs, not straight to the remover, so that a file this run reserved is deleted as a
// reservation.
bool HostFiles::delete_file(const std::string& path) { return fs_.delete_file(path) == 0; }

bool HostFiles::remove_dir(const std::string& path) { return fs_.remover().remove_dir(path) == 0; }

bool HostFiles::same_bytes(const std::string& a, const std::string& b) { return fs_.access().same_bytes(a, b); }

// Tells whether standard output or standard error goes to this very file, whatever name it was
// opened by. Device and inode are both compared, as inode numbers repeat across file systems. Only
// a regular file can match, so a terminal or a pipe gives false, and a closed descriptor is passed
// over.
bool HostFiles::is_standard_stream(const std::string& path) {
    const Resolved r = fs_.resolver().resolve(path);
    struct stat entry;
    if (r.status != Lookup::Found || host::stat_path(r.host, entry, false) != 0 || !S_ISREG(entry.st_mode))
        return false;
    for (int fd : {1, 2}) {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_dev == entry.st_dev && st.st_ino == entry.st_ino) return true;
    }
    return false;
}

uint64_t HostFiles::file_id(const std::string& path) { return fs_.access().file_id(path); }

std::optional<TreeOrigin> HostFiles::tree_origin(const std::string& search_path) {
    return fs_.access().dir_origin(search_path);
}

// The path in the message is root and relative joined as they stand, so the separator between them
// has to come with one of the two.
Removal HostFiles::delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile& seen) {
    Refused why;
    const Removal r = fs_.remover().delete_file_beneath(root, relative, &seen, &why);
    tell_refusal(root + relative, why);
    return r;
}

Removal HostFiles::remove_dir_beneath(const std::string& root, const std::string& relative) {
    Refused why;
    const Removal r = fs_.remover().remove_dir_beneath(root, relative, &why);
    tell_refusal(root + relative, why);
    return r;
}

Removal HostFiles::removal_verdict(const std::string& root, const std::string& relative, bool directory,
                                   const ListedFile& seen) {
    Refused why;
    const Removal r = fs_.remover().removal_verdict(root, relative, directory, &seen, &why);
    tell_refusal(root + relative, why);
    return r;
}

void HostFiles::tell_refusal(const std::string& path, const Refused& why) {
    // The report says only that it could not; the user is told why here.
    if (why.why != Refusal::None) process_.tell_outcome_about(path, " not removed: " + refusal_text(why));
}

bool HostFiles::keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) {
    std::optional<timespec> t;
    if (made) t = timespec{static_cast<time_t>(made->sec), static_cast<long>(made->nsec)};
    return fs_.remover().keep_entries_older_than(path, t);
}

bool HostFiles::hidden_by_case_twin(const std::string& path) { return fs_.resolver().hidden_by_case_twin(path); }

bool HostFiles::start_dir_is_working_dir() {
    if (fs_.resolver().start_dir_cut() > 0) return false;  // told at the start
    if (fs_.resolver().holds_working_dir()) return true;
    // The flag keeps the note to one however often this is asked, while the answer stays false.
    if (!told_no_start_dir_) {
        Note note{{"the working directory "},
                  name_piece(fs_.resolver().working_dir()),
                  {" is on no drive of the drive table ("}};
        for (NotePiece& piece : list_pieces(drive_table_text(fs_.resolver().drives()), ';'))
            note.push_back(std::move(piece));
        note.push_back({"): name the master and output files with their drive, such as D:\\M.MST"});
        process_.tell_at_exit(std::move(note));
    }
    told_no_start_dir_ = true;
    return false;
}

// True, with a note left for the exit, when the text names something on the host. lstat does not
// follow a final link, so a dangling one counts too, while an empty text fails with ENOENT and is
// no path.
bool HostFiles::names_host_path(const std::string& text) {
    struct stat st;
    // A component that cannot be searched still says the path is there.
    if (lstat(text.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)) return false;
    char canonical[PATH_MAX];
    // The real path is looked up on the drives, so that a link does not hide where the file
    // stands. When it cannot be resolved, as for a dangling link, the text is used as typed.
    std::optional<std::string> dos = fs_.resolver().dos_path_of(realpath(text.c_str(), canonical) ? canonical : text);
    Note note{name_piece(text),
              {" is a Linux path, not an option argument: a path is written C:\\..., each drive "
               "letter a directory of the drive table ("}};
    for (NotePiece& piece : list_pieces(drive_table_text(fs_.resolver().drives()), ';'))
        note.push_back(std::move(piece));
    note.push_back({"); "});
    if (dos) {
        note.push_back({"this one is "});
        note.push_back(name_piece(*dos));
    } else {
        note.push_back({"no drive holds this one"});
    }
    process_.tell_at_exit(std::move(note));
    return true;
}

std::unique_ptr<TextStream> HostFiles::open_text(const std::string& path, OpenMode mode) {
    auto channel = fs_.access().open(path, mode);
    if (!channel) return nullptr;
    return std::make_unique<TextStream>(std::move(channel), mode);
}

}  // namespace travo::host
