// The OS/2 form of the platform services: names of up to 255 characters as
// the host spells them, drives numbered from 1 = A, unique names from the
// process id, a direct copy that replaces its target.
#pragma once

#include "platform/host/host_platform.h"
#include "frontends/os2/os2_traits.h"

namespace travo {

class Os2Platform : public host::HostPlatform {
public:
    explicit Os2Platform(host::HostFs fs);

    std::unique_ptr<DirSearch> find_first(const std::string& pattern, unsigned mask) override;
    std::optional<std::string> volume_label() override;
    std::string current_dir() override;
    void copy_file(const std::string& from, const std::string& to) override;

protected:
    // A form of its own over the OS/2 form's services: its traits and names.
    Os2Platform(host::HostFs fs, const FormTraits& traits, host::NameRule rule, const MakeProcess& make_process);
    std::optional<std::string> unique_name_in(const std::string& dir) override;
};

}  // namespace travo
