// The OS/2 form of the platform services: names of up to 255 characters as
// the host spells them, drives numbered from 1 = A, unique names from the
// process id, a direct copy that replaces its target.
#pragma once

#include "frontends/os2/os2_traits.h"
#include "platform/host/host_platform.h"

namespace travo {

// The form's files: the host's, as OS/2 lists and names them; travo's own
// form lists its names by the same rule.
class Os2Files : public host::HostFiles {
public:
    using HostFiles::HostFiles;

    std::unique_ptr<DirSearch> find_first(const std::string& pattern, unsigned mask) override;
    std::optional<std::string> volume_label() override;
    std::string current_dir() override;
    void copy_file(const std::string& from, const std::string& to) override;

private:
    std::optional<std::string> unique_name_in(const std::string& dir) override;
};

class Os2Platform : public host::HostPlatform {
public:
    explicit Os2Platform(host::HostFs fs);
};

}  // namespace travo
