// The host file system seen through the drive table: DOS paths resolved to
// host paths case-insensitively and kept inside their drive, directory
// listings, link-safe deletion, and files opened as byte channels. Each duty
// has a room of its own, which its callers ask directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/dir_reader.h"
#include "platform/host/dos_names.h"
#include "platform/host/drive_table.h"
#include "platform/host/file_access.h"
#include "platform/host/lister.h"
#include "platform/host/remover.h"
#include "platform/host/reservations.h"
#include "platform/host/resolver.h"

namespace travo::host {

// A listed entry in the find record both forms use.
using HostEntry = FindEntry;

// The rooms stand on one another (each resolves through the one resolver;
// the resolver, the lister and the remover share what was listed; listing
// and writing share the times a directory had before the run wrote in it):
// this class makes them in order and keeps them where they are when the file
// system moves, and holds the duties that take two rooms at once.
class HostFs {
public:
    HostFs(DriveTable table, const std::string& cwd, NameRule rule = os2_name_rule());
    ~HostFs();
    HostFs(HostFs&&) noexcept;
    HostFs& operator=(HostFs&&) noexcept;
    HostFs(const HostFs&) = delete;
    HostFs& operator=(const HostFs&) = delete;

    // DOS paths, drives and the current directory.
    Resolver& resolver();
    const Resolver& resolver() const;
    // Listings, and the workers that read them ahead of the walk.
    Lister& lister();
    const Lister& lister() const;
    // Removal as the forms allow it, and confined below a tree's root.
    Remover& remover();
    // The working files this process made and may replace or delete.
    Reservations& reservations();
    // Files opened as byte channels, and what a path leads to.
    FileAccess& access();

    // Read-only files are not deleted, as DOS and OS/2 refuse them. A file
    // this run reserved is deleted only as that file; anything else is
    // reached without following a link on the way.
    int delete_file(const std::string& path);
    // A copy that fails leaves no part of itself behind, nor the empty file
    // this run reserved for it.
    bool copy(const std::string& from, const std::string& to);
    // The lister's listing as find records of their own.
    bool list(const std::string& dir, std::vector<HostEntry>& out);

private:
    // Each room on the heap, so that those that use another keep it where
    // it is when the file system moves.
    struct Rooms;
    std::unique_ptr<Rooms> rooms_;
};

}  // namespace travo::host
