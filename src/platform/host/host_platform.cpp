/*
 * Turns the environment and working directory into a file system, and builds a form's platform
 * over it. HostPlatform takes that file system over, sets the console, process and files facets on
 * it, and wraps them in the gates last.
 */
#include "platform/host/host_platform.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/dos_names.h"
#include "platform/host/drive_table.h"
#include "platform/host/host_probe.h"

namespace travo::host {

// "/usr/bin/scan" gives "scan"; a null or empty argv0, or one ending in a slash, gives "travo".
std::string program_name_of(const char* argv0) {
    std::string name = argv0 ? argv0 : "";
    size_t cut = name.find_last_of('/');
    if (cut != std::string::npos) name.erase(0, cut + 1);
    return name.empty() ? "travo" : name;
}

bool room_to_start() {
    // At least as much as the runtime's emergency room, from the heap as it
    // is; volatile, so that the compiler keeps the allocation.
    void* volatile room = std::malloc(96 << 10);
    const bool had = room != nullptr;
    std::free(room);
    return had;
}

int no_memory_to_start(const char* program) {
    // No allocation on this way: stderr is unbuffered.
    const std::string_view text = faithful_text(Message::NoMemory);
    // The view need not end in a null byte, so its length is passed as the precision.
    std::fprintf(stderr, "%s: %.*s\n", program, static_cast<int>(text.size()), text.data());
    return 1;
}

std::optional<HostFs> start_host_fs(std::string& error) {
    auto table = parse_drive_table(std::getenv("TRAVO_DRIVES"), posix_dir_probe(), error);
    if (!table) return std::nullopt;
    return HostFs(std::move(*table), host_cwd());
}

// Members are built in the order the class declares them, so make_files gets a finished process
// facet. The base is handed addresses of gates not yet built and must not call through them.
HostPlatform::HostPlatform(HostFs fs, const FormTraits& traits, NameRule rule, const MakeFiles& make_files,
                           const MakeProcess& make_process)
    : Platform(traits, &files_gate_, &console_gate_, &process_gate_),
      fs_(std::move(fs)),
      console_(traits),
      process_(make_process ? make_process(fs_, console_, traits)
                            : std::make_unique<HostProcess>(fs_, console_, traits)),
      files_(make_files(fs_, traits, *process_)),
      files_gate_(*files_),
      console_gate_(console_),
      process_gate_(*process_) {
    // The cut depends on the rule, so the rule goes in before the cut is read.
    fs_.resolver().set_name_rule(rule);
    if (fs_.resolver().start_dir_cut() > 0)
        process_->tell_stderr(
            Note{{"the working directory holds a name this build cannot hold; the start directory is "},
                 name_piece(fs_.resolver().current_dir())});
}

HostPlatform::~HostPlatform() = default;

}  // namespace travo::host
