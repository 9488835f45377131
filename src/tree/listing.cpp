#include "tree/listing.h"

#include "base/shade.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "tree/patterns.h"

namespace travo {

bool is_dot_name(const std::string& name) { return name == "." || name == ".."; }

bool descends(const RunAsked& asked, unsigned attrib, std::string_view name) {
    return (attrib & ATTR_DIRECTORY) && name != "." && name != ".." && (asked.options & OPT_SUBTREE);
}

bool is_own_file(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir,
                 const std::string& name, uint64_t id) {
    const std::string* owns[3] = {&asked.master_path, &held.new_master_path, &asked.output_path};
    if (id != 0 && !held.own_ids_taken) {
        held.own_ids_taken = true;
        for (int i = 0; i < 3; ++i) held.own_ids[i] = owns[i]->empty() ? 0 : platform.files().file_id(*owns[i]);
    }
    for (int i = 0; i < 3; ++i) {
        const std::string& own = *owns[i];
        if (own.empty()) continue;
        const size_t at = last_component_at(own);
        std::string_view base = std::string_view(own).substr(at);
        bool candidate = equal_fold(base, name) || (id != 0 && id == held.own_ids[i]);
        if (i == 0 && (asked.options & OPT_CREATE)) {
            // A create puts its new master file under the old one's own name
            // only: another name of the old file (a hard link) keeps the old
            // content and is a file of the tree like any other.
            const std::string own_dir = own.substr(0, at);
            candidate = equal_fold(base, name) && platform.files().same_file(dir, own_dir);
        }
        if (candidate && platform.files().same_file(dir + name, own)) return true;
    }
    return false;
}

bool may_spell_own_file(const RunAsked& asked, const RunHeld& held, size_t size) {
    for (const std::string* own : {&asked.master_path, &held.new_master_path, &asked.output_path})
        if (!own->empty() && own->size() - last_component_at(*own) == size) return true;
    return false;
}

Listed take_entry(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir, FindEntry& e) {
    Listed l;
    // Asked already where the directory was read, as a rule.
    if (!(e.carriable >= 0 ? e.carriable != 0 : name_is_carriable(e.name))) {
        platform.process().note_skipped_name();
        return l;
    }
    l.taken = (asked.options & OPT_ANY_LIST) ? select_entry(asked, e.name, e.attrib) == 1 : true;
    if (!l.taken) return l;
    if (!(e.attrib & ATTR_DIRECTORY) && is_own_file(platform, asked, held, dir, e.name, e.id)) {
        l.taken = false;
        return l;
    }
    if (descends(asked, e.attrib, e.name)) {
        l.child_dir = dir + e.name + "\\";
        // Its search pattern, the path and "*.*", must fit a path field.
        if (l.child_dir.size() + 3 > asked.traits().path_limit) {
            platform.process().note_skipped_name();
            l.taken = false;
            return l;
        }
        l.descend = true;
    }
    return l;
}

void shade_entry_name(FindEntry& e) {
    if (e.shade > 0)
        e.name.swap(e.shaded);
    else if (e.shade < 0)
        blanks_to_shade(e.name);
    e.shade = 0;  // the name is its form now
}

}  // namespace travo
