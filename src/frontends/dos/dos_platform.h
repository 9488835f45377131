// The DOS form of the platform services: 8.3 names in upper case, drives
// numbered from 0 = A, unique names AA.AAA, the copy made by "COPY a b".
#pragma once

#include "frontends/dos/dos_traits.h"
#include "platform/host/host_platform.h"

namespace travo {

// The form's files: the host's, listed and named as DOS does.
class DosFiles final : public host::HostFiles {
public:
    using HostFiles::HostFiles;

    std::unique_ptr<DirSearch> find_first(const std::string& pattern, unsigned mask) override;
    std::optional<std::string> volume_label() override;
    std::string current_dir() override;
    void copy_file(const std::string& from, const std::string& to) override;

private:
    std::optional<std::string> unique_name_in(const std::string& dir) override;
};

class DosPlatform : public host::HostPlatform {
public:
    explicit DosPlatform(host::HostFs fs);
};

}  // namespace travo
