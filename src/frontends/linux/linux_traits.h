// What travo's own form is, apart from its services: names as the host
// spells them, byte for byte and case and all, escaped where the core and
// the master file could not carry them; shell globs as find -name matches
// them; paths four times as long as the host takes in one call.
#pragma once

#include "platform/form_traits.h"
#include "platform/host/dos_names.h"

namespace travo::linux_cli {

const FormTraits& linux_traits();
// Every name the host holds: any byte but NUL and '/', not "." or "..", at
// most 255 bytes; names equal but for case are two names.
host::NameRule linux_name_rule();
// fnmatch(3) with no flags on the names' and the patterns' host bytes, in
// UTF-8 whatever the locale (so a create and a compare agree): "*" spans dots and a leading dot,
// "?" is one character, "[...]" is a set, case counts.
bool glob_match(const char* name, const char* pattern);
// Whether a master file's name is one escape_name writes of a name the host
// can hold: a forged spelling ("%61" for "a", a bare "%", "%2F") would pair
// with no name or with another.
bool escaped_name(std::string_view core);

}  // namespace travo::linux_cli
