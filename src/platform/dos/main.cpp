// Entry of the DOS build.
#include <cstdio>

#include "platform/dos/dos_platform.h"
#include "run/entry.h"

int main(int argc, char** argv) {
    std::string error;
    auto fs = travo::host::start_host_fs(error);
    if (!fs) {
        std::fprintf(stderr, "%s: %s\n", travo::dos_traits().program, error.c_str());
        return 1;
    }
    travo::DosPlatform platform(std::move(*fs));
    // argc may be 0, and argv[0] is then no name to read.
    platform.set_program_name(travo::host::program_name_of(argc > 0 ? argv[0] : nullptr));
    // Should this return, main ends with status 0, as C++ has it.
    travo::run_program(platform, argc, argv);
}
