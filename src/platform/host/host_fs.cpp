#include "platform/host/host_fs.h"

#include "platform/host/listed_dirs.h"
#include "platform/host/times_before.h"

namespace travo::host {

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
    TimesBefore times_before;
    Resolver resolver;
    Reservations reservations;
    Lister lister;
    Remover remover;
    FileAccess files;
};

HostFs::HostFs(DriveTable table, const std::string& cwd, NameRule rule)
    : rooms_(std::make_unique<Rooms>(std::move(table), cwd, rule)) {}
HostFs::~HostFs() = default;
HostFs::HostFs(HostFs&&) noexcept = default;
HostFs& HostFs::operator=(HostFs&&) noexcept = default;

Resolver& HostFs::resolver() { return rooms_->resolver; }
const Resolver& HostFs::resolver() const { return rooms_->resolver; }
Lister& HostFs::lister() { return rooms_->lister; }
const Lister& HostFs::lister() const { return rooms_->lister; }
Remover& HostFs::remover() { return rooms_->remover; }
Reservations& HostFs::reservations() { return rooms_->reservations; }
FileAccess& HostFs::access() { return rooms_->files; }

bool HostFs::list(const std::string& dir, std::vector<HostEntry>& out) {
    Listing l;
    const bool whole = rooms_->lister.list(dir, l);
    out.assign(l.entries.size(), HostEntry{});
    for (size_t i = 0; i < out.size(); ++i) l.fill(l.entries[i], out[i]);
    return whole;
}

int HostFs::delete_file(const std::string& path) {
    Resolved r = rooms_->resolver.resolve(path);
    if (r.status != Lookup::Found || r.parts.empty()) return -1;
    if (std::optional<int> rc = rooms_->reservations.delete_reserved(r)) return *rc;
    return rooms_->remover.delete_file(r);
}

bool HostFs::copy(const std::string& from, const std::string& to) {
    switch (rooms_->files.copy(from, to)) {
    case Copy::Done: return true;
    case Copy::NotOpened:
        // A reserved target stays empty, and an empty working copy is no
        // master file: it goes.
        if (const Reservation* mine = rooms_->reservations.find(rooms_->resolver.resolve(to).host); mine && mine->live)
            delete_file(to);
        return false;
    case Copy::Partial:
        // A partial copy would read as a master file cut short: none is left.
        delete_file(to);
        return false;
    }
    return false;
}

}  // namespace travo::host
