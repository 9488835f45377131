#include "base/shade.h"
#include "compare/compare.h"
#include "compare/report.h"
#include "console/status_screen.h"
#include "tree/listing.h"

namespace travo {

namespace {
// The path of a node below the search path; empty for a node that does not
// lie below it, which is never removed.
std::string relative_to_search_path(const RunAsked& asked, const std::string& path) {
    if (path.size() <= asked.search_path.size() || path.compare(0, asked.search_path.size(), asked.search_path) != 0)
        return std::string();
    return path.substr(asked.search_path.size());
}

// The node's path, its name with its blanks (names of paired nodes are
// still in shade form).
std::string path_of(const FileNode& n) {
    std::string name = n.name;
    shade_to_blanks(name);
    return n.dir_path + name;
}

Fate fate_of(Removal r) {
    switch (r) {
    case Removal::Removed: return Fate::Remove;
    case Removal::InUse: return Fate::KeptInUse;
    case Removal::Predates: return Fate::KeptPredates;
    case Removal::Failed:
    case Removal::Changed: return Fate::Unable;
    }
    return Fate::Unable;
}

// Whether the extra file is the run's report or master file, by any name, or
// another copy of the master file: comparing with a copy never deletes the
// original kept in the tree.
Fate run_file_kept(Platform& platform, const RunAsked& asked, const MasterFacts& master, const FileNode& n,
                   const std::string& path) {
    Files& p = platform.files();
    if (p.same_file(path, asked.output_path)) return Fate::KeptReport;
    if (p.same_file(path, asked.master_path)) return Fate::KeptMaster;
    if (p.is_standard_stream(path)) return Fate::KeptStream;
    if (n.size == master.size && p.same_bytes(path, asked.master_path)) return Fate::KeptMaster;
    return Fate::Untouched;
}

ListedFile seen_of(const FileNode& n) { return ListedFile{n.id, n.size, n.date, n.time}; }

// What the listing of a directory saw of it: how many entries it held.
ListedFile listed_dir(const FileNode& n) {
    int64_t entries = 0;
    for (const FileNode* c = n.children ? n.children->next : nullptr; c; c = c->next) entries += !is_dot_name(c->name);
    return ListedFile{n.id, entries, n.date, n.time};
}

// Written from a longer search path, the master file could not record this
// directory: its content was never compared.
bool too_deep(const RunAsked& asked, const MasterFacts& master, const FileNode& n, const std::string& relative) {
    return !n.matched && descends(asked, n.attrib, n.name) && !master.root.empty() &&
           master.root.size() + relative.size() + 1 + 3 > asked.traits().path_limit;
}
}  // namespace

Count decide_removals(Platform& platform, const RunAsked& asked, RunHeld& held, FileNode* head, bool* all_go) {
    Files& p = platform.files();
    Count would = 0;
    bool everything = true;
    for (FileNode* n = head->next; n; n = n->next) {
        n->fate = Fate::Untouched;
        if (is_working_file(platform, asked, held, *n)) {
            everything = false;
            continue;
        }
        const std::string path = path_of(*n);
        // Every removal is confined to the search path by the platform.
        const std::string relative = relative_to_search_path(asked, path);
        if (n->matched & MATCH_CONTESTED) {
            // Two entries claimed this directory by two spellings: what lies
            // below it cannot be told to be extra.
            n->fate = Fate::KeptContested;
            everything = false;
            continue;
        }
        if (too_deep(asked, held.master, *n, relative)) {
            n->fate = Fate::KeptTooDeep;
            everything = false;
            continue;
        }
        if (descends(asked, n->attrib, n->name)) {
            bool inside_go = true;
            if (n->children) would += decide_removals(platform, asked, held, n->children, &inside_go);
            if (n->matched) {
                everything = false;
                continue;
            }
            if (!inside_go || !n->children || n->children->unread) {
                // What stays inside keeps the directory: the system would
                // refuse it.
                n->fate = Fate::Unable;
                platform.process().tell_outcome_about(path, inside_go ? " not removed: what it holds could not be read"
                                                                      : " not removed: it holds entries that stay");
            } else {
                n->fate = relative.empty()
                              ? Fate::Unable
                              : fate_of(p.removal_verdict(asked.search_path, relative, true, listed_dir(*n)));
            }
        } else if (n->matched) {
            everything = false;
            continue;
        } else if (is_dot_name(n->name)) {
            continue;
        } else if (n->attrib & ATTR_DIRECTORY) {
            // A master file without subdirectories compared nothing below
            // it: the directory is refused as a file would be, and said so.
            n->fate = Fate::Unable;
            platform.process().tell_user_about(
                path, " not removed: a directory, and the master file records no subdirectories");
        } else if (Fate kept = run_file_kept(platform, asked, held.master, *n, path); kept != Fate::Untouched) {
            // The report being written and the master file it comes from are
            // never removed, even where they lie in the tree as extras.
            n->fate = kept;
        } else {
            n->fate = relative.empty() ? Fate::Unable
                                       : fate_of(p.removal_verdict(asked.search_path, relative, false, seen_of(*n)));
        }
        if (n->fate == Fate::Remove)
            ++would;
        else
            everything = false;
    }
    if (all_go) *all_go = everything;
    return would;
}

namespace {
void write_outcome(Platform& platform, const RunAsked& asked, RunHeld& held, Removal r, bool directory,
                   const std::string& path) {
    switch (r) {
    case Removal::Removed: write_removal(platform, asked, held, RecordKind::Removed, directory, path); break;
    case Removal::InUse:
    case Removal::Predates: write_removal(platform, asked, held, RecordKind::Kept, directory, path, fate_of(r)); break;
    case Removal::Failed:
    case Removal::Changed: write_removal(platform, asked, held, RecordKind::Unable, directory, path); break;
    }
}
}  // namespace

void remove_extras(Platform& platform, const RunAsked& asked, RunHeld& held, FileNode* head, bool dry_run) {
    Files& p = platform.files();
    for (FileNode* n = head->next; n; n = n->next) {
        show_path(platform, held, SLOT_DIR, n->dir_path);
        const bool directory = descends(asked, n->attrib, n->name);
        const Fate fate = n->fate;
        if (directory && n->children && fate != Fate::KeptContested && fate != Fate::KeptTooDeep) {
            remove_extras(platform, asked, held, n->children, dry_run);
            show_path(platform, held, SLOT_DIR, n->dir_path);
        }
        if (fate == Fate::Untouched) continue;
        const std::string path = path_of(*n);
        if (fate == Fate::Unable) {
            write_outcome(platform, asked, held, Removal::Failed, directory, path);
            continue;
        }
        if (fate != Fate::Remove) {
            write_removal(platform, asked, held, RecordKind::Kept, directory, path, fate);
            continue;
        }
        if (dry_run) {
            write_removal(platform, asked, held, RecordKind::WouldRemove, directory, path);
            continue;
        }
        // Decided a moment ago; the removal checks it all again, and what has
        // changed since is refused.
        make_room_for_removal(asked, held, path);
        const std::string relative = relative_to_search_path(asked, path);
        const Removal r = directory ? p.remove_dir_beneath(asked.search_path, relative)
                                    : p.delete_file_beneath(asked.search_path, relative, seen_of(*n));
        if (r == Removal::Predates) n->fate = Fate::KeptPredates;
        write_outcome(platform, asked, held, r, directory, path);
    }
}

Count kept_as_older(const RunAsked& asked, const FileNode* head) {
    Count kept = 0;
    for (const FileNode* n = head->next; n; n = n->next) {
        kept += n->fate == Fate::KeptPredates;
        if (n->children && descends(asked, n->attrib, n->name) && n->fate != Fate::KeptContested &&
            n->fate != Fate::KeptTooDeep)
            kept += kept_as_older(asked, n->children);
    }
    return kept;
}

}  // namespace travo
