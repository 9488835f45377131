// What travo's own form records of an entry beyond the system's fields: its
// type, all twelve permission bits, owner and group by number, the
// modification time to the nanosecond, and, asked for, a digest of a
// regular file's content (a link's target travels beside, as a string).
// In the master file each is one `key=value` token after the attribute word,
// on the entry's own line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace travo {

enum class EntryType : uint8_t { Unknown, File, Dir, Link, Fifo, Socket, Block, Char };
enum class DigestKind : uint8_t { None, Sha256, Xxh128 };
// What became of a digest: a file that changed while it was read, or could
// not be read, has none, and says which.
enum class DigestState : uint8_t { None, Done, Changed, Unreadable };

inline constexpr size_t kDigestMost = 32;

struct EntryProps {
    bool known = false;  // the listing or the master file gave these
    EntryType type = EntryType::Unknown;
    uint16_t perm = 0;  // the twelve bits: set-user-id, set-group-id, sticky, rwx three times
    uint32_t uid = 0;
    uint32_t gid = 0;
    int64_t sec = 0;  // modification time, UTC
    int32_t nsec = 0;
    DigestKind digest_kind = DigestKind::None;
    DigestState digest_state = DigestState::None;
    uint8_t digest[kDigestMost] = {};
    int unreadable_errno = 0;  // why a digest could not be read
};

// What a compare of travo's own form looks at, as --check names it.
enum PropCheck : unsigned {
    CHECK_TYPE = 1u << 0,
    CHECK_MODE = 1u << 1,
    CHECK_OWNER = 1u << 2,
    CHECK_GROUP = 1u << 3,
    CHECK_SIZE = 1u << 4,
    CHECK_TIME = 1u << 5,
    CHECK_LINK = 1u << 6,
    CHECK_CONTENT = 1u << 7,
};
// Every recorded property but content, as mtree's default keywords.
inline constexpr unsigned kDefaultChecks =
    CHECK_TYPE | CHECK_MODE | CHECK_OWNER | CHECK_GROUP | CHECK_SIZE | CHECK_TIME | CHECK_LINK;
// The words of --check, in the order the report and JSON name them.
struct CheckWord {
    const char* word;
    unsigned bit;
};
inline constexpr CheckWord kCheckWords[] = {
    {"type", CHECK_TYPE}, {"mode", CHECK_MODE}, {"owner", CHECK_OWNER}, {"group", CHECK_GROUP},
    {"size", CHECK_SIZE}, {"time", CHECK_TIME}, {"link", CHECK_LINK},   {"content", CHECK_CONTENT},
};

// A master file's comment line that names the digest of its entries, when
// the create took one: "//travo-digest sha256".
inline constexpr std::string_view kDigestKeyword = "//travo-digest";
// A master file's comment line that gives the steps the tree's file system
// keeps times in, in nanoseconds, where coarser than one: "//travo-time-step 2000000000".
inline constexpr std::string_view kTimeStepKeyword = "//travo-time-step";

const char* digest_name(DigestKind kind);  // "sha256", "xxh128"; "" for None
DigestKind digest_of_name(std::string_view name);
size_t digest_size(DigestKind kind);
const char* type_name(EntryType type);  // "file", "dir", "link", "fifo", "socket", "block", "char"

// The tokens, each with a blank before it: " type=file mode=0644 uid=0
// gid=0 time=SECONDS.NANOSECONDS", then " link=TARGET" (target as given,
// already spelt as one token) for a link, and " sha256=HEX" where a digest
// was taken.
void append_props(std::string& line, const EntryProps& p, std::string_view link_token);
// The keys of the tokens, as bits of a set.
inline constexpr unsigned kPropType = 1u << 0, kPropMode = 1u << 1, kPropUid = 1u << 2, kPropGid = 1u << 3,
                          kPropTime = 1u << 4, kPropLink = 1u << 5, kPropSha256 = 1u << 6, kPropXxh128 = 1u << 7;
// Those an entry's properties cannot be without.
inline constexpr unsigned kPropsNeeded = kPropType | kPropMode | kPropUid | kPropGid | kPropTime;
unsigned prop_key_bit(std::string_view key);  // 0 for a key this form does not write
// One token into p (or link); false for a key this form does not write or a
// value it could not have written.
bool read_prop_token(std::string_view token, EntryProps& p, std::string& link_token, bool& has_link);
// Tokens between blanks (space, tab, CR, VT, FF), each as read_prop_token
// reads it and its key added to `seen`, p.known set; false at the first
// that cannot be read or whose key was seen before.
bool read_prop_words(std::string_view words, EntryProps& p, std::string& link_token, bool& has_link, unsigned& seen);
// The longest token a master file's reader takes: a link's target of 4,096
// bytes, each spelt in three.
inline constexpr size_t kPropTokenMost = 5 + 3 * 4096;

// The checks among `checks` on which the two differ; a property the master
// file does not hold is not compared, nor a content without both digests
// done. Times compare in steps of `time_step_ns` (1 or more).
unsigned prop_differences(const EntryProps& master, std::string_view master_link, bool master_has_link,
                          const EntryProps& actual, std::string_view actual_link, unsigned checks, int64_t time_step_ns,
                          int64_t master_size, int64_t actual_size);

// As people read them: "rwxr-x--- (0750)" with s, S, t and T where ls puts
// them; "2026-12-24T10:00:00.123456789Z"; a digest in lower-case hex.
std::string perm_text(uint16_t perm);
std::string octal_perm(uint16_t perm);
std::string iso_utc_ns(int64_t sec, int32_t nsec);
std::string digest_hex(const EntryProps& p);

}  // namespace travo
