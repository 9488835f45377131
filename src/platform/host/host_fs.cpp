/*
 * Builds the parts of the host file system and forwards calls to the one that does the work. The
 * parts live together in Rooms and are made over one resolver, so they share its drives and
 * current directory. Most calls are plain hand-ons. delete_file and copy combine several parts,
 * since a file this run reserved needs other treatment than one it did not.
 */
#include "platform/host/host_fs.h"

#include "platform/host/listed_dirs.h"
#include "platform/host/lister.h"
#include "platform/host/remover.h"
#include "platform/host/reservations.h"

namespace travo::host {

// FileAccess keeps references to the members beside it, so they must not move in memory. On the
// heap behind rooms_ they stay put while the HostFs that owns them moves.
struct HostFs::Rooms {
    Rooms(DriveTable table, const std::string& cwd, NameRule rule)
        : resolver(std::move(table), cwd, rule, listed),
          reservations(resolver),
          lister(resolver, listed, times_before),
          remover(resolver, listed),
          files(resolver, reservations, times_before) {}
    // Declared in the order they are made; the read-ahead stops before the
    // reserved files are let go.
    ListedDirs listed;
    // Used by the lister and the file access, so it is made before both and outlives them.
    TimesBefore times_before;
    Resolver resolver;
    Reservations reservations;
    Lister lister;
    Remover remover;
    FileAccess files;
};

HostFs::HostFs(DriveTable table, const std::string& cwd, NameRule rule)
    : rooms_(std::make_unique<Rooms>(std::move(table), cwd, rule)) {}
// Defined here because deleting Rooms needs its full type.
HostFs::~HostFs() = default;
// A move hands over the pointer alone. The HostFs moved from has no Rooms left and a call on it
// would follow a null pointer; it can only be assigned to or destroyed.
HostFs::HostFs(HostFs&&) noexcept = default;
HostFs& HostFs::operator=(HostFs&&) noexcept = default;

// The rule is held by the shared resolver, so a change reaches the file access too, which refers
// to the same object.
void HostFs::set_name_rule(NameRule rule) { rooms_->resolver.set_name_rule(rule); }
const NameRule& HostFs::name_rule() const { return rooms_->resolver.name_rule(); }
size_t HostFs::start_dir_cut() const { return rooms_->resolver.start_dir_cut(); }
bool HostFs::holds_working_dir() const { return rooms_->resolver.holds_working_dir(); }
const std::string& HostFs::working_dir() const { return rooms_->resolver.working_dir(); }
std::optional<std::string> HostFs::dos_path_of(const std::string& host_path) const {
    return rooms_->resolver.dos_path_of(host_path);
}
long HostFs::hidden_names() const { return rooms_->lister.hidden_names(); }
bool HostFs::hidden_by_case_twin(const std::string& path) { return rooms_->resolver.hidden_by_case_twin(path); }
void HostFs::start_read_ahead(int workers, size_t path_limit) { rooms_->lister.start_read_ahead(workers, path_limit); }
void HostFs::stop_read_ahead() { rooms_->lister.stop_read_ahead(); }
void HostFs::expect_dirs_below(const std::string& search_path) { rooms_->lister.expect_dirs_below(search_path); }
void HostFs::expect_dirs(const std::vector<std::string>& relative) { rooms_->lister.expect_dirs(relative); }
void HostFs::check_names_with(bool (*check)(std::string_view)) { rooms_->lister.check_names_with(check); }
void HostFs::shade_names_with(bool (*shade)(std::string_view, std::string&)) { rooms_->lister.shade_names_with(shade); }

const DriveTable& HostFs::drives() const { return rooms_->resolver.drives(); }
// Counted without the form's base, which HostFiles adds.
int HostFs::current_drive() const { return rooms_->resolver.current_drive(); }
bool HostFs::select_drive(int drive) { return rooms_->resolver.select_drive(drive); }
std::string HostFs::current_dir() const { return rooms_->resolver.current_dir(); }
bool HostFs::change_dir(const std::string& path) { return rooms_->resolver.change_dir(path); }
Resolved HostFs::resolve(const std::string& path) { return rooms_->resolver.resolve(path); }
std::optional<std::string> HostFs::label(int drive) const { return rooms_->resolver.label(drive); }

bool HostFs::list(const std::string& dir, Listing& out) { return rooms_->lister.list(dir, out); }

// Copies the listing into plain records. Earlier contents of out are dropped, and after a false
// return out still holds whatever entries the listing has, unlike HostFiles::listing_for, which
// clears them.
bool HostFs::list(const std::string& dir, std::vector<HostEntry>& out) {
    Listing l;
    const bool whole = list(dir, l);
    out.assign(l.entries.size(), HostEntry{});
    for (size_t i = 0; i < out.size(); ++i) l.fill(l.entries[i], out[i]);
    return whole;
}

bool HostFs::same_file(const std::string& a, const std::string& b) { return rooms_->files.same_file(a, b); }
bool HostFs::same_bytes(const std::string& a, const std::string& b) { return rooms_->files.same_bytes(a, b); }
uint64_t HostFs::file_id(const std::string& path) { return rooms_->files.file_id(path); }
std::optional<TreeOrigin> HostFs::tree_origin(const std::string& path) { return rooms_->files.dir_origin(path); }
std::unique_ptr<ByteChannel> HostFs::open(const std::string& path, OpenMode mode) {
    return rooms_->files.open(path, mode);
}

int HostFs::delete_file(const std::string& path) {
    Resolved r = rooms_->resolver.resolve(path);
    // A path that resolves to no component names no entry that could be deleted, even when it is
    // found.
    if (r.status != Lookup::Found || r.parts.empty()) return -1;
    // A file this run reserved is deleted only as that file; anything else
    // is reached without following a link on the way.
    if (std::optional<int> rc = rooms_->reservations.delete_reserved(r)) return *rc;
    return rooms_->remover.delete_file(r);
}

int HostFs::remove_dir(const std::string& path) { return rooms_->remover.remove_dir(path); }
Removal HostFs::delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile* seen,
                                    Refused* why) {
    // why may be null, but the remover takes a reference; the local then receives the reason and
    // is dropped.
    Refused refused;
    return rooms_->remover.delete_file_beneath(root, relative, seen, why ? *why : refused);
}
Removal HostFs::remove_dir_beneath(const std::string& root, const std::string& relative, Refused* why) {
    Refused refused;
    return rooms_->remover.remove_dir_beneath(root, relative, why ? *why : refused);
}
Removal HostFs::removal_verdict(const std::string& root, const std::string& relative, bool directory,
                                const ListedFile* seen, Refused* why) {
    Refused refused;
    return rooms_->remover.removal_verdict(root, relative, directory, seen, why ? *why : refused);
}
bool HostFs::keep_entries_older_than(const std::string& path, std::optional<timespec> made) {
    return rooms_->remover.keep_entries_older_than(path, made);
}

int HostFs::create_exclusive(const std::string& path) { return rooms_->reservations.create_exclusive(path); }
bool HostFs::replaceable(const std::string& path) { return rooms_->reservations.replaceable(path); }
int HostFs::replace(const std::string& fresh, const std::string& path) {
    return rooms_->reservations.replace(fresh, path);
}
std::vector<std::string> HostFs::remove_leftover_reservations() {
    return rooms_->reservations.remove_leftover_reservations();
}

// True only for a whole copy. After a failure the target is deleted if it was written in part, or
// if this run holds it reserved; the result of that deletion is not looked at, and the answer is
// false either way.
bool HostFs::copy(const std::string& from, const std::string& to) {
    switch (rooms_->files.copy(from, to)) {
    case Copy::Done: return true;
    case Copy::NotOpened:
        // A reserved target stays empty, and an empty working copy is no
        // master file: it goes.
        if (const Reservation* mine = rooms_->reservations.find(rooms_->resolver.resolve(to).host); mine && mine->live)
            delete_file(to);
        // A target without a live reservation of this run was not opened, so it is left as it was.
        return false;
    case Copy::Partial:
        // A partial copy would read as a master file cut short: none is left.
        delete_file(to);
        return false;
    }
    return false;
}

}  // namespace travo::host
