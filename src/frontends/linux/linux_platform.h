// The platform of travo: the OS/2 form's files over the host, with the
// Linux form's names and globs (or the OS/2 form's own, for a faithful
// build's master file), and a Linux face: its process facet of its own
// (linux_process.h), and files that open the report where travo's command
// line names it.
#pragma once

#include <memory>

#include "frontends/linux/linux_process.h"
#include "frontends/os2/os2_platform.h"

namespace travo::linux_cli {

// The OS/2 form's files, the report opened where travo's command line
// names it.
class LinuxFiles final : public Os2Files {
public:
    LinuxFiles(host::HostFs& fs, const FormTraits& traits, LinuxProcess& process)
        : Os2Files(fs, traits, process), process_(process) {}

    std::unique_ptr<TextStream> open_text(const std::string& path, OpenMode mode) override;

private:
    LinuxProcess& process_;
};

class LinuxPlatform : public host::HostPlatform {
public:
    LinuxPlatform(host::HostFs fs, Settings settings);

    // The run's record, for the progress line, the messages and the summary.
    void attach(const RunState& rs) { linux_process().attach(rs); }
    // The JSON Lines writer, when --json is given.
    void set_json(std::unique_ptr<JsonLines> json) { linux_process().set_json(std::move(json)); }
    // Takes the progress line away before something else is written to the
    // terminal it may share.
    void clear_progress() { linux_process().clear_progress(); }

    // What the core's status 3 (written) and the rest become.
    static int linux_status(bool create, int status) { return LinuxProcess::linux_status(create, status); }

private:
    LinuxProcess& linux_process() { return static_cast<LinuxProcess&>(host_process()); }
};

}  // namespace travo::linux_cli
