// Entry of the OS/2 build.
#include <cstdio>
#include <new>
#include <optional>

#include "platform/os2/os2_platform.h"
#include "run/entry.h"

int main(int argc, char** argv) {
    const char* program = travo::os2_traits().program;
    // With next to no heap the first allocation that failed could only abort.
    if (!travo::host::room_to_start()) return travo::host::no_memory_to_start(program);
    std::optional<travo::Os2Platform> platform;
    // Until the run has its platform nothing exists to clean up or to show.
    try {
        std::string error;
        auto fs = travo::host::start_host_fs(error);
        if (!fs) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        platform.emplace(std::move(*fs));
        platform->set_program_name(travo::host::program_name_of(argc > 0 ? argv[0] : nullptr));
    } catch (const std::bad_alloc&) {
        return travo::host::no_memory_to_start(program);
    }
    travo::run_program(*platform, argc, argv);
}
