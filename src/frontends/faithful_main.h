// The main both faithful forms share: make the form's platform over the
// host file system, run the program on it, and end the process with the
// status the run returned. The host below knows nothing of the run.
#pragma once

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "platform/form_traits.h"
#include "platform/host/host_platform.h"
#include "run/entry.h"

namespace travo {

template <class FormPlatform>
int faithful_main(const FormTraits& traits, int argc, char** argv) {
    const char* program = traits.program;
    // With next to no heap the first allocation that failed could only abort.
    if (!host::room_to_start()) return host::no_memory_to_start(program);
    std::optional<FormPlatform> platform;
    // Until the run has its platform nothing exists to clean up or to show.
    try {
        std::string error;
        auto fs = host::start_host_fs(error);
        if (!fs) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        platform.emplace(std::move(*fs));
        platform->set_program_name(host::program_name_of(argc > 0 ? argv[0] : nullptr));
    } catch (const std::bad_alloc&) {
        return host::no_memory_to_start(program);
    }
    const int status = run_program(*platform, argc, argv);
    return platform->end_process(status);
}

}  // namespace travo
