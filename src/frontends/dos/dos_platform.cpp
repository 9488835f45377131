/*
 * Gives the host's file services DOS manners: a volume label search, upper-case directory names,
 * unique names counted up letter by letter, and copies through the command interpreter. The
 * constructor hands HostPlatform a factory that makes DosFiles, whose overrides reach the host
 * through fs() and process().
 */
#include "frontends/dos/dos_platform.h"

#include "platform/host/dos_names.h"

namespace travo {

DosPlatform::DosPlatform(host::HostFs fs)
    : HostPlatform(std::move(fs), dos_traits(), host::dos_name_rule(),
                   [](host::HostFs& f, const FormTraits& traits, host::HostProcess& process) {
                       return std::make_unique<DosFiles>(f, traits, process);
                   }) {}

// With the volume bit set, the pattern and the other mask bits are ignored: the search holds the
// current drive's label, or nothing when that is missing or empty.
std::unique_ptr<DirSearch> DosFiles::find_first(const std::string& pattern, unsigned mask) {
    std::vector<FindEntry> found;
    if (mask & ATTR_VOLUME) {
        if (auto label = fs().resolver().label(fs().resolver().current_drive()); label && !label->empty())
            found.push_back(FindEntry{*label, ATTR_VOLUME, 0, 0, 0});
        return search_of(std::move(found));
    }
    std::string name_pattern;
    bool failed = false;
    // The host offers only 8.3 names, none with a twin equal but for case;
    // DOS shows them in upper case.
    host::Listing listed = listing_for(pattern, name_pattern, failed);
    return search_matching(std::move(listed), name_pattern, mask, failed, true);
}

std::optional<std::string> DosFiles::volume_label() {
    FindEntry e;
    auto search = find_first("*", ATTR_VOLUME);
    if (!search->next(e)) return std::nullopt;
    return e.name;
}

std::string DosFiles::current_dir() { return host::upper_ascii(fs().resolver().current_dir()); }

std::optional<std::string> DosFiles::unique_name_in(const std::string& dir) {
    // The first free of AA.AAA, AA.AAB, ... ZZ.ZZZ.
    std::string name = "AA.AAA";
    for (;;) {
        // 0 ends the search with this name, a negative result ends it without one, and a positive
        // one moves on to the next name.
        int rc = reserve(dir + name);
        if (rc == 0) return name;
        if (rc < 0) return std::nullopt;
        // Counts up from the last letter: in AA.AAZ the Z becomes A and carries, giving AA.ABA.
        // The dot is stepped over, and past ZZ.ZZZ i reaches -1.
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

// By the command interpreter, as the system copies.
void DosFiles::copy_file(const std::string& from, const std::string& to) {
    process().run_command(dos_copy_command(from, to));
}

}  // namespace travo
