// What the OS/2 form is, apart from its services: its traits.
#pragma once

#include "platform/form_traits.h"

namespace travo {

const FormTraits& os2_traits();

}  // namespace travo
