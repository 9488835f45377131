// Plain name rules of the emulation: case folding, the 8.3 form, the
// wildcards of a directory search, and attributes from a host file type.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/entry_props.h"

namespace travo::host {

std::string upper_ascii(std::string_view s);

// One to eight characters, optionally a dot and one to three, none of the
// characters DOS forbids, and no blank at the end of either part. "." and
// ".." are not 8.3 names.
bool fits_8_3(std::string_view name);

// The longest name the host takes, and the OS/2 form's.
inline constexpr size_t kLongNameMost = 255;
// Up to kLongNameMost bytes, none of them a control byte or one of \ / : * ? " < > |.
// "." and ".." are not such names.
bool fits_long_name(std::string_view name);

// Which host names a form offers. It is the one decision that the listing,
// path resolution and deletion share, so a name the form cannot hold is
// never listed, never reached by a path and never deleted.
struct NameRule {
    bool (*holds)(std::string_view name);
    bool twins_hidden;       // names equal but for case are offered neither
    bool folds_case = true;  // a name is also found by a spelling equal but for case
    // How a host name is spelt to the core and back, where the core does
    // not spell names as the host does: null for the host's own spelling.
    // to_host fails for a spelling to_core never gives.
    void (*to_core)(std::string_view host, std::string& core) = nullptr;
    bool (*to_host)(std::string_view core, std::string& host) = nullptr;
    // Whether a listing gives each entry's own properties (EntryProps), and
    // a regular file's digest of this kind.
    bool props = false;
    DigestKind digest = DigestKind::None;
};
NameRule dos_name_rule();
NameRule os2_name_rule();

// A single host component a form can hold: not empty, not "." or "..", no
// '/' or NUL, and held by the rule.
bool holds_component(const NameRule& rule, std::string_view name);
// A component of a path the core gives, in the host's spelling, when the
// form can hold it.
bool host_component(const NameRule& rule, std::string_view core, std::string& host);
// A host name as the core spells it.
void core_spelling(const NameRule& rule, std::string_view host, std::string& core);

// The attribute word of an entry from its host mode and name.
unsigned attributes_of(mode_t mode, std::string_view name);

}  // namespace travo::host
