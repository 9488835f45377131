// The host's own facts the drive table needs, and the working directory.
#pragma once

#include <string>

#include "platform/host/drive_table.h"

namespace travo::host {

DirProbe posix_dir_probe();
// The process's working directory, canonical.
std::string host_cwd();

}  // namespace travo::host
