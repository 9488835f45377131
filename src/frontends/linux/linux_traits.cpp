#include "frontends/linux/linux_traits.h"

#include <fnmatch.h>
#include <locale.h>

#include <string>

#include "frontends/linux/name_escape.h"
#include "frontends/os2/os2_traits.h"
#include "platform/host/dos_names.h"

namespace travo::linux_cli {

namespace {
// The longest host name, and the most its escape takes.
constexpr size_t kHostNameMax = host::kLongNameMost;
constexpr size_t kEscapedNameMax = 3 * kHostNameMax;
// Four times what the host takes in one call (4,095 bytes). The bound keeps
// a walk's depth (one level a byte and a separator at most) within what the
// stack of its recursion holds, and a damaged master file from nesting
// without bound.
constexpr size_t kPathLimit = 16383;

bool holds_any(std::string_view name) { return name.size() <= kHostNameMax; }

// A text that is no escape of a name (a pattern typed into a master file by
// hand) is matched as written.
std::string host_bytes(const char* core) {
    std::string host;
    if (!unescape_name(core, host)) host = core;
    return host;
}
// The user's character set, as find reads it: "?" is one character of it.
// UTF-8, whatever the run's locale: a pattern means one thing at the create
// and at every compare, a cron job's "C" locale among them.
locale_t user_ctype() {
    static const locale_t ctype = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    }();
    return ctype;
}
}  // namespace

const FormTraits& linux_traits() {
    static const FormTraits t = [] {
        FormTraits f = os2_traits();
        f.name_limit = kEscapedNameMax;
        f.pattern_limit = kEscapedNameMax;
        f.path_limit = kPathLimit;
        f.program = "travo";
        f.case_sensitive = true;
        f.match = glob_match;
        f.master_form = "linux";
        f.records_props = true;
        f.name_ok = escaped_name;
        return f;
    }();
    return t;
}

host::NameRule linux_name_rule() {
    host::NameRule r{holds_any, false};
    r.folds_case = false;
    r.to_core = [](std::string_view host, std::string& core) { escape_name(host, core); };
    r.to_host = unescape_name;
    return r;
}

bool escaped_name(std::string_view core) {
    std::string host;
    return unescape_name(core, host) && host.find('/') == std::string::npos;
}

bool glob_match(const char* name, const char* pattern) {
    const locale_t ctype = user_ctype();
    const locale_t before = ctype ? uselocale(ctype) : static_cast<locale_t>(0);
    const bool match = fnmatch(host_bytes(pattern).c_str(), host_bytes(name).c_str(), 0) == 0;
    if (ctype) uselocale(before);
    return match;
}

}  // namespace travo::linux_cli
