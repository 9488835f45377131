/*
 * Renders the properties that differ between a recorded and a listed entry as report lines.
 * property_lines picks the properties by bit and asks property_value for each side, so both values
 * are always formatted alike. Owner and group names are looked up on the running platform, for the
 * recorded ids as well.
 */
#include "compare/property_lines.h"

#include <cinttypes>

#include "base/text_format.h"
#include "platform/platform.h"

namespace travo {

namespace {
// The id is shown even when a name is found: "ann (1000)", or just "1000" without one.
std::string named(const std::optional<std::string>& name, uint32_t id) {
    return name ? *name + " (" + std::to_string(id) + ")" : std::to_string(id);
}

std::string content_of(const EntryProps& p) {
    switch (p.digest_state) {
    // Only a finished digest is printed; the other states give words in its place.
    case DigestState::Done: return std::string(digest_name(p.digest_kind)) + " " + digest_hex(p);
    case DigestState::Changed: return "changed while read";
    case DigestState::Unreadable: return "unreadable";
    default: return "no digest";
    }
}
}  // namespace

std::string property_value(Platform& platform, const EntryFacts& f, unsigned check) {
    // Facts without own properties give "-" for every check, even size, which is held outside
    // them.
    if (!f.props) return "-";
    const EntryProps& p = *f.props;
    switch (check) {
    case CHECK_TYPE: return type_name(p.type);
    case CHECK_MODE: return perm_text(p.perm);
    case CHECK_OWNER: return named(platform.process().user_name(p.uid), p.uid);
    case CHECK_GROUP: return named(platform.process().group_name(p.gid), p.gid);
    case CHECK_SIZE: return format_text("%" PRId64, f.size);
    case CHECK_TIME: return iso_utc_ns(p.sec, p.nsec);
    case CHECK_LINK: return p.type == EntryType::Link ? std::string(f.link) : std::string("(no link)");
    case CHECK_CONTENT: return content_of(p);
    default: return {};
    }
}

std::string property_lines(Platform& platform, const EntryFacts& master, const EntryFacts& actual, unsigned differs) {
    std::string lines;
    for (const CheckWord& w : kCheckWords) {
        // A bit with no entry in kCheckWords yields no line.
        if (!(differs & w.bit)) continue;
        lines += format_text("      %-8s: ", w.word) + property_value(platform, master, w.bit) + " -> " +
                 property_value(platform, actual, w.bit) + "\n";
    }
    return lines;
}

}  // namespace travo
