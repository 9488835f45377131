// What the DOS form is, apart from its services: its traits, and the COPY
// line its interpreter carries out.
#pragma once

#include <string>

#include "platform/form_traits.h"

namespace travo {

const FormTraits& dos_traits();
// The DOS form copies through the command interpreter with this line; a path
// holding a blank is quoted.
std::string dos_copy_command(const std::string& from, const std::string& to);

}  // namespace travo
