// The platform every form builds on over the POSIX host: the three facets,
// each a class of its own, held together and handed to the core.
// The core reaches them through the break gate, which delivers a pending
// break before each call, as DOS does during its calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/break_gate.h"
#include "platform/host/host_console.h"
#include "platform/host/host_files.h"
#include "platform/host/host_fs.h"
#include "platform/host/host_process.h"
#include "platform/platform.h"

namespace travo::host {

// The host file system from TRAVO_DRIVES and the working directory; nullopt
// with error set when the table is malformed.
std::optional<HostFs> start_host_fs(std::string& error);
// The program's name for lines on standard error: argv[0] without its directory.
std::string program_name_of(const char* argv0);
// Whether the heap still has room for what the C++ runtime sets aside at
// start-up for throwing a failed allocation: a process that got none would
// abort at the first allocation that fails.
bool room_to_start();
// The message of a failed allocation on standard error, for a process that
// fails before its run has a screen or anything to clean up; status 1.
int no_memory_to_start(const char* program);

// A form's platform over the host: the file system, and the three facets
// over it, each handed to the core behind the break gate. The forms give
// their own files facet, and travo its own process facet.
class HostPlatform : public Platform {
public:
    // Make the form's facets over the platform's file system and console.
    using MakeFiles = std::function<std::unique_ptr<HostFiles>(HostFs&, const FormTraits&, HostProcess&)>;
    using MakeProcess = std::function<std::unique_ptr<HostProcess>(HostFs&, HostConsole&, const FormTraits&)>;
    // The form's traits and the names it offers; the host's own process
    // facet where make_process is empty.
    HostPlatform(HostFs fs, const FormTraits& traits, NameRule rule, const MakeFiles& make_files,
                 const MakeProcess& make_process = {});
    ~HostPlatform() override;

    // After the run has returned its status: the status the process exits
    // with, which the form's entry returns (HostProcess::end_process).
    int end_process(int status) { return process_->end_process(status); }

    const VirtualScreen& screen() const { return console_.screen(); }
    // The facets, as the host holds them: calls made here take no break.
    HostFiles& host_files() { return *files_; }
    HostConsole& host_console() { return console_; }
    HostProcess& host_process() { return *process_; }
    // The name lines on standard error begin with.
    void set_program_name(std::string name) { process_->set_program_name(std::move(name)); }

private:
    HostFs fs_;
    HostConsole console_;
    std::unique_ptr<HostProcess> process_;
    std::unique_ptr<HostFiles> files_;
    // What the core is handed for each facet, behind the gate.
    GatedFiles files_gate_;
    GatedConsole console_gate_;
    GatedProcess process_gate_;
};

}  // namespace travo::host
