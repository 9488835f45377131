// The entry both faithful builds share: make the form's platform over the
// host file system, then run the program on it.
#pragma once

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "base/form_traits.h"
#include "platform/host/host_platform.h"
#include "run/entry.h"

namespace travo::host {

template <class FormPlatform>
int form_main(const FormTraits& traits, int argc, char** argv) {
    const char* program = traits.program;
    // With next to no heap the first allocation that failed could only abort.
    if (!room_to_start()) return no_memory_to_start(program);
    std::optional<FormPlatform> platform;
    // Until the run has its platform nothing exists to clean up or to show.
    try {
        std::string error;
        auto fs = start_host_fs(error);
        if (!fs) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        platform.emplace(std::move(*fs));
        platform->set_program_name(program_name_of(argc > 0 ? argv[0] : nullptr));
    } catch (const std::bad_alloc&) {
        return no_memory_to_start(program);
    }
    const int status = run_program(*platform, argc, argv);
    return platform->end_process(status);
}

}  // namespace travo::host
