// travo's own words for what the core tells as values: its paths as the
// user named them, its failures naming the user's files.
#pragma once

#include <string>
#include <string_view>

#include "frontends/linux/run_plan.h"
#include "platform/failure.h"

namespace travo::linux_cli {

// A path of the tree (C:\ form) as the user named it: below DIR as typed.
std::string user_path(const Settings& s, std::string_view dos);

// A failure as a Linux user reads it; why: the system's reason, where one
// is known.
std::string failure_words(const Failure& failure, const Settings& s, std::string_view why = {});

}  // namespace travo::linux_cli
