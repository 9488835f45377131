#include "frontends/os2/os2_platform.h"

#include <unistd.h>

#include <cstdio>

namespace travo {

Os2Platform::Os2Platform(host::HostFs fs)
    : HostPlatform(std::move(fs), os2_traits(), host::os2_name_rule(),
                   [](host::HostFs& f, const FormTraits& traits, host::HostProcess& process) {
                       return std::make_unique<Os2Files>(f, traits, process);
                   }) {}

std::unique_ptr<DirSearch> Os2Files::find_first(const std::string& pattern, unsigned mask) {
    std::string name_pattern;
    bool failed = false;
    // The host offers only names OS/2 can hold, as the host spells them.
    host::Listing listed = listing_for(pattern, name_pattern, failed);
    return search_matching(std::move(listed), name_pattern, mask, failed);
}

std::optional<std::string> Os2Files::volume_label() { return fs().resolver().label(fs().resolver().current_drive()); }

std::string Os2Files::current_dir() { return fs().resolver().current_dir(); }

std::optional<std::string> Os2Files::unique_name_in(const std::string& dir) {
    // The last six digits of the process id; while taken, the first becomes a, b, ... z.
    char name[8];
    std::snprintf(name, sizeof name, "%06d", static_cast<int>(getpid() % 1000000));
    for (char first = 0; first <= 'z'; first = first ? static_cast<char>(first + 1) : 'a') {
        if (first) name[0] = first;
        int rc = reserve(dir + name);
        if (rc == 0) return std::string(name);
        if (rc < 0) return std::nullopt;
    }
    return std::nullopt;
}

void Os2Files::copy_file(const std::string& from, const std::string& to) { fs().copy(from, to); }

}  // namespace travo
