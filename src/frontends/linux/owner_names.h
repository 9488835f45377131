// Owners' and groups' names as the host resolves their numbers, each asked
// once a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace travo::linux_cli {

std::optional<std::string> owner_name(uint32_t uid);
std::optional<std::string> group_name(uint32_t gid);

}  // namespace travo::linux_cli
