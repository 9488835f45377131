/*
 * Replaces the times in a listing with those noted earlier, finding directories by identity:
 * show_in handles the listing's own dot entries first, then its subdirectories.
 */
#include "platform/host/times_before.h"

#include "platform/host/dos_time.h"

namespace travo::host {

void TimesBefore::show_in(Listing& l) const {
    if (times_.empty()) return;
    DosTimeCache times;
    auto set = [&](ListedEntry& e, timespec t) {
        const PackedTime p = times.pack(t.tv_sec);
        e.date = p.date;
        e.time = p.time;
        if (l.props.empty()) return;
        // The entry's position in l.entries indexes props, so set must be given a reference into
        // that vector, never a copy.
        EntryProps& props = l.props[static_cast<size_t>(&e - l.entries.data())];
        props.sec = t.tv_sec;
        props.nsec = static_cast<int32_t>(t.tv_nsec);
    };
    if (auto self = times_.find(l.identity); self != times_.end() && l.with_dots)
        for (ListedEntry& e : l.entries)
            if (e.id == 0 && (l.name(e) == "." || l.name(e) == "..")) set(e, self->second);
    for (const auto& [path, identity] : l.subdirs) {
        auto sub = times_.find(identity);
        if (sub == times_.end()) continue;
        std::string name(std::string_view(path).substr(path.rfind('/') + 1));
        // Names are compared as the listing spells them, so the host name cut from the path is
        // converted first where the two differ.
        if (l.spelt_for_core) {
            std::string host = std::move(name);
            l.to_core(host, name);
        }
        for (ListedEntry& e : l.entries)
            if ((e.attrib & ATTR_DIRECTORY) && e.id == static_cast<uint64_t>(identity.second) && l.name(e) == name)
                set(e, sub->second);
    }
}

}  // namespace travo::host
