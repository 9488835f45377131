/*
 * Answers the platform calls of the DOS form on top of a host file system. A directory listing is
 * first cut down to names in DOS form and upper case, and only then do the pattern and the mask
 * pick from it. Drives and the current directory are asked of fs_, while a copy is handed on as a
 * COPY command line.
 */
#include "platform/dos/dos_platform.h"

#include <unordered_map>

#include "platform/host/dos_names.h"

namespace travo {

const FormTraits& dos_traits() {
    static const FormTraits t{"(DOS) ", 12, 13, 14, 0, 79, true, false, false, "travo-dos"};
    return t;
}

DosPlatform::DosPlatform(host::HostFs fs) : HostPlatform(std::move(fs), dos_traits()) {}

std::unique_ptr<DirSearch> DosPlatform::find_first(const std::string& pattern, unsigned mask) {
    poll();
    std::vector<FindEntry> found;
    // The volume bit asks for the label alone: the pattern and the other bits are not looked at,
    // and a missing or empty label gives a search without entries.
    if (mask & ATTR_VOLUME) {
        if (auto label = fs_.label(fs_.current_drive()); label && !label->empty())
            found.push_back(FindEntry{*label, ATTR_VOLUME, 0, 0, 0});
        return search_of(std::move(found));
    }
    std::string name_pattern;
    std::vector<host::HostEntry> listed = listing_for(pattern, name_pattern);
    // Only 8.3 names, in upper case; names equal in upper case are hidden
    // both, so the DOS build never addresses the wrong file.
    std::unordered_map<std::string, int> seen;
    for (auto& e : listed) {
        bool dots = e.name == "." || e.name == "..";
        if (!dots && !host::fits_8_3(e.name)) {
            // An emptied name marks the entry for the erase below and keeps it out of the counts
            // in seen.
            e.name.clear();
            continue;
        }
        e.name = host::upper_ascii(e.name);
        ++seen[e.name];
    }
    std::erase_if(listed, [&](const FindEntry& e) { return e.name.empty() || seen[e.name] > 1; });
    return search_matching(std::move(listed), name_pattern, mask);
}

std::optional<std::string> DosPlatform::volume_label() {
    FindEntry e;
    auto search = find_first("*", ATTR_VOLUME);
    if (!search->next(e)) return std::nullopt;
    return e.name;
}

int DosPlatform::current_drive() {
    poll();
    return fs_.current_drive();
}

int DosPlatform::select_drive(int drive) {
    poll();
    return fs_.select_drive(drive) ? 0 : -1;
}

std::string DosPlatform::current_dir() {
    poll();
    return host::upper_ascii(fs_.current_dir());
}

std::optional<std::string> DosPlatform::unique_name(const std::string&) {
    poll();
    // The first free of AA.AAA, AA.AAB, ... ZZ.ZZZ.
    std::string name = "AA.AAA";
    for (;;) {
        int rc = reserve(name);
        if (rc == 0) return name;
        if (rc < 0) return std::nullopt;
        // Counts up from the last letter, passing over the dot: AA.AAZ turns its Z to A and
        // carries left, giving AA.ABA. After ZZ.ZZZ the carry runs off the front, i is -1 and no
        // name is left.
        int i = 5;
        while (i >= 0) {
            if (name[i] == '.') {
                --i;
                continue;
            }
            if (name[i] != 'Z') {
                ++name[i];
                break;
            }
            name[i] = 'A';
            --i;
        }
        if (i < 0) return std::nullopt;
    }
}

void DosPlatform::copy_file(const std::string& from, const std::string& to) {
    run_command("COPY " + from + " " + to);
}

void DosPlatform::set_color(int color) {
    poll();
    // Only the foreground changes; the background stays, the blink bit clears.
    screen_.set_attr(static_cast<uint8_t>((screen_.attr() & 0x70) | (color & 0x0f)));
}

}  // namespace travo
