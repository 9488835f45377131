#include "platform/host/dos_names.h"

#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/platform.h"

namespace travo::host {

namespace {
bool forbidden_in_8_3(unsigned char c) {
    if (c < 0x20 || c == 0x7f) return true;
    switch (c) {
    case '"':
    case '*':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '|': return true;
    default: return false;
    }
}

}  // namespace

std::string upper_ascii(std::string_view s) {
    std::string r(s);
    make_upper(r);
    return r;
}

bool fits_8_3(std::string_view name) {
    // Without a dot, substr(0, npos) takes the whole name as the base. ".profile" fails for its
    // empty base, "a." for its empty extension.
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    // The split is at the first dot, so a second one lands in ext: "a.b.c" gives "b.c", whose
    // three characters pass the size test above.
    if (ext.find('.') != std::string_view::npos) return false;
    // A directory entry fills both parts with blanks: a blank inside a part
    // is held, one at a part's end would be lost in the filling.
    if (base.back() == ' ' || (!ext.empty() && ext.back() == ' ')) return false;
    for (unsigned char c : base)
        if (forbidden_in_8_3(c)) return false;
    for (unsigned char c : ext)
        if (forbidden_in_8_3(c)) return false;
    return true;
}

bool fits_long_name(std::string_view name) {
    if (name.empty() || name.size() > kLongNameMost || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
        switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': return false;
        default: break;
        }
    }
    return true;
}

NameRule dos_name_rule() {
    return NameRule{[](std::string_view n) { return fits_8_3(n); }, true};
}

NameRule os2_name_rule() {
    return NameRule{[](std::string_view n) { return fits_long_name(n); }, false};
}

bool holds_component(const NameRule& rule, std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A backslash is the core's separator: each rule that spells names as
    // the host does refuses it.
    if (name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) return false;
    return rule.holds(name);
}

bool host_component(const NameRule& rule, std::string_view core, std::string& host) {
    if (rule.to_host) {
        if (!rule.to_host(core, host)) return false;
    } else {
        host.assign(core);
    }
    return holds_component(rule, host);
}

void core_spelling(const NameRule& rule, std::string_view host, std::string& core) {
    if (rule.to_core)
        rule.to_core(host, core);
    else
        core.assign(host);
}

unsigned attributes_of(mode_t mode, std::string_view name) {
    unsigned a;
    if (S_ISDIR(mode))
        a = ATTR_DIRECTORY;
    else if (S_ISREG(mode))
        a = ATTR_ARCHIVE;
    else
        a = ATTR_SYSTEM;  // links, fifos, sockets, devices
    // Only the owner's write bit counts: a regular file ".rc" of mode 0464 comes out as archive,
    // read-only and hidden.
    if (!(mode & S_IWUSR)) a |= ATTR_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= ATTR_HIDDEN;
    return a;
}

}  // namespace travo::host
