// Option R on random hostile trees, end to end: a tree and a sentinel beside
// it are built from a seed, recorded, changed at random, then compared with
// removal. Whatever the tree holds, R may remove only extras the build can
// name, and never anything outside the tree.
//
// TRAVO_PROPERTY_SEEDS=N runs seeds 1..N (default 20) and
// TRAVO_PROPERTY_SEEDS=FIRST..LAST those, so that a long run can be split;
// TRAVO_PROPERTY_SEED=S replays one seed. Each failing seed is told on
// standard error as it fails, a long run's progress every 100 seeds, and
// the first failing seed prints a shell reproduction at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/json_records.h"
#include "support/removal_lines.h"
#include "support/run_as.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

// ---- The name rules the builds are held to -------------------------------

std::string upper(std::string s) {
    // Only the 26 ASCII letters are folded, without asking the locale, so a byte above 0x7f
    // compares as itself: "caf\xc3\xa9" becomes "CAF\xc3\xa9".
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Bytes from 0x80 up pass. The dot and the blank are not in the set either, because fits_8_3
// judges them by their place: the first dot splits the name, and a blank is refused only at the
// end of a part.
bool forbidden_in_8_3(unsigned char c) {
    if (c < 0x20 || c == 0x7f) return true;
    return std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Splits at the first dot and measures both parts, whatever the case of the letters. "README.md"
// fits with 6 and 2 characters; ".hidden" has no base, "a." an empty extension, and "a..b" leaves
// ".b" as the extension, which is short enough but holds a second dot.
bool fits_8_3(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    // Without a dot the extension has to be set empty by hand: npos + 1 wraps to 0, and substr
    // would return the whole name as its own extension.
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
    if (ext.find('.') != std::string::npos) return false;
    // A blank inside a part is held; one ending a part is lost in the padding.
    if (base.back() == ' ' || (!ext.empty() && ext.back() == ' ')) return false;
    for (unsigned char c : base + ext)
        if (forbidden_in_8_3(c)) return false;
    return true;
}

// Length of a valid UTF-8 multi-byte character at s[i], or 0.
size_t utf8_length(const std::string& s, size_t i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. Plain ASCII, a lone continuation byte such as 0xb0, and 0xff all give 0, so the caller
    // steps over them as single bytes.
    size_t len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The mask keeps the lead byte's payload: 0x1f for two bytes, 0x0f for three, 0x07 for four.
    // For c2 b0 that is 2, and the continuation byte then makes it (2 << 6) | 0x30 = 0xb0.
    uint32_t c = b & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xc0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3f);
    }
    // The smallest value each length may encode, indexed by length, so that overlong forms are
    // refused: c0 af decodes to 0x2f, below the 0x80 a two-byte character must reach, and counts
    // as two stray bytes. Surrogates and values above 0x10ffff are refused as well.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return len;
}

// What the master file can carry: blanks go as 0xB0 and must come back.
bool carriable(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    // The end marker is matched whole but in any case, so "directoryend" is refused while "x
    // DIRECTORYEND" passes.
    if (upper(name) == "DIRECTORYEND" || name.rfind("//", 0) == 0) return false;
    std::string round = name;
    for (char& c : round)
        if (c == ' ') c = static_cast<char>(0xb0);
    // Plays the reading back of the name: a 0xb0 inside a valid character stays, one by itself
    // becomes a blank. "deg\xc2\xb0" therefore survives, "\xb0lone" returns as " lone" and fails,
    // and "\xc2 x" fails too, because its blank turns into 0xb0 and joins the 0xc2 into one valid
    // character.
    for (size_t i = 0; i < round.size();) {
        if (size_t len = utf8_length(round, i)) {
            i += len;
            continue;
        }
        if (round[i] == static_cast<char>(0xb0)) round[i] = ' ';
        ++i;
    }
    return round == name;
}

// Much wider than fits_8_3: up to 255 bytes, any number of dots, and blanks at either end pass.
// Only control bytes, DEL and the listed punctuation are refused.
bool os2_holds(const std::string& name) {
    if (name.size() > 255) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f ||
            std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

// Judges one name by itself. On DOS a name can also be hidden by a neighbour in its directory,
// which only hidden() can tell, so checks on whole paths have to go through that.
bool hidden_by_name(const std::string& name, bool dos) {
    return !carriable(name) || (dos ? !fits_8_3(name) : !os2_holds(name));
}

// Directory path -> the names in it, from an inventory.
using Siblings = std::map<std::string, std::vector<std::string>>;
// An entry at the top is filed under the empty key, "T/a/b" as "b" under "T/a". The keys are the
// same directory strings hidden() cuts out of a path, so both must keep the form without a
// trailing slash.
Siblings siblings_of(const Inventory& inv) {
    Siblings s;
    for (auto& [path, e] : inv) {
        size_t slash = path.rfind('/');
        s[slash == std::string::npos ? "" : path.substr(0, slash)].push_back(
            slash == std::string::npos ? path : path.substr(slash + 1));
    }
    return s;
}

// Whether the build hides a path below the tree root "T" (any component).
bool hidden(const Siblings& sib, const std::string& path, bool dos) {
    // Each turn takes one component: for "T/a/b" first "a" in "T", then "b" in "T/a". One hidden
    // directory hides all that lies below it. "T" itself has no slash and is not hidden.
    size_t at = path.find('/');  // past "T"
    while (at != std::string::npos) {
        size_t next = path.find('/', at + 1);
        std::string dir = path.substr(0, at);
        std::string name = path.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (hidden_by_name(name, dos)) return true;
        if (dos) {
            // Two names equal but for case hide each other on DOS, so with "Pod" and "pod" in one
            // directory neither is seen. This is why the siblings must come from the same
            // inventory as the path: a twin added after the create hides a name that was visible
            // before.
            auto it = sib.find(dir);
            if (it != sib.end())
                for (const std::string& other : it->second)
                    if (other != name && fits_8_3(other) && upper(other) == upper(name)) return true;
        }
        at = next;
    }
    return false;
}

// ---- Building trees with a log of shell commands -------------------------

std::string quote(const std::string& s) {
    static const char* hex = "0123456789abcdef";
    std::string r = "$'";
    // Every byte outside the plain set goes as \x and exactly two hex digits, so line feeds and
    // bytes that are not UTF-8 survive in the printed script: "a b" becomes $'a\x20b'. Two digits
    // are the most the shell takes, so a letter such as "b" after them is not drawn into the
    // escape. The bytes are read as unsigned to keep isalnum and the shift in range.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '/') {
            r += static_cast<char>(c);
        } else {
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r + "'";
}

constexpr time_t kCreateTime = 1700000000;  // all entries are this old at create
// One day after the create, far more than the two seconds a master file can tell apart, so an
// entry stamped with it also differs in its write time even where its size is the same.
constexpr time_t kChangeTime = kCreateTime + 86400;

// One change to the drive, replayable and printable as a shell command.
struct Op {
    char kind;              // 'd' mkdir, 'f' write, 'l' link, 'p' FIFO, 'c' chmod, 'r' remove, 'm' rename, '#' comment
    std::string path, arg;  // arg: the content, the link target, the new name
    mode_t mode = 0;
};

// Paths are relative to root, and a step that fails is passed over without a word. shrink() relies
// on this: once it drops a mkdir, the later steps below that directory must simply do nothing and
// the rest of the case must go on.
void carry_out(const std::string& root, const Op& op) {
    std::string abs = root + "/" + op.path;
    switch (op.kind) {
    case 'd': ::mkdir(abs.c_str(), 0755); break;
    case 'f': {
        // O_NOFOLLOW keeps a write from going through a link at the last name: links in the tree
        // point at the sentinels, and a step of the test itself must not change those. O_TRUNC
        // makes it a replacement of the old content.
        int fd = open(abs.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ssize_t ignored = ::write(fd, op.arg.data(), op.arg.size());
            (void)ignored;
            close(fd);
        }
        break;
    }
    case 'l': symlink(op.arg.c_str(), abs.c_str()); break;
    case 'p': mkfifo(abs.c_str(), 0644); break;
    case 'c': fchmodat(AT_FDCWD, abs.c_str(), op.mode, 0); break;
    case 'r': {
        std::error_code ec;
        // A directory is given its owner permissions before increment() descends into it, so one
        // of mode 0 further down does not stop a user who is not root. Links are left out because
        // permissions() would follow them and change their targets, which may lie outside the
        // tree. For a plain file the iterator fails at once and only remove_all acts.
        for (auto it = std::filesystem::recursive_directory_iterator(abs, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(abs, ec);
        break;
    }
    case 'm': ::rename(abs.c_str(), (root + "/" + op.arg).c_str()); break;
    default: break;
    }
}

// The printable twin of carry_out: a new kind of step needs a case in both, or the reproduction
// shown for a failing seed is no longer what the test did. The mode is printed in octal, so 0444
// reads "chmod 444".
std::string shell(const Op& op) {
    char m[8];
    std::snprintf(m, sizeof m, "%o", static_cast<unsigned>(op.mode));
    switch (op.kind) {
    case 'd': return "mkdir " + quote(op.path);
    case 'f': return "printf %s " + quote(op.arg) + " > " + quote(op.path);
    case 'l': return "ln -s " + quote(op.arg) + " " + quote(op.path);
    case 'p': return "mkfifo " + quote(op.path);
    case 'c': return std::string("chmod ") + m + " " + quote(op.path);
    case 'r': return "rm -rf " + quote(op.path);
    case 'm': return "mv " + quote(op.path) + " " + quote(op.arg);
    default: return "# " + op.path;
    }
}

// Draws everything from one generator seeded once, so the tree depends on the number and order of
// the draws: a draw added, moved or made conditional changes all that the same seed builds after
// it. Changes to the drive go through perform(), which carries them out and logs them in ops.
// build() must come before mutate(), which works on what it finds on the drive.
class World {
public:
    // linux_form: names and entries only travo's form holds (every byte,
    // FIFOs) are drawn too; the faithful builds' seeds draw as before.
    World(const std::string& root, uint64_t seed, bool linux_form = false)
        : root_(root), rng_(seed), linux_(linux_form) {}
    // Grows with each step. The caller copies it after build(), clears it, and copies it again
    // after mutate(), to keep the tree and the changes apart.
    std::vector<Op> ops;

    // Uses up one draw, or none when n is 0, where the answer is 0; this also keeps the remainder
    // from dividing by zero.
    uint64_t below(uint64_t n) { return n ? rng_() % n : 0; }
    bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
    std::string abs(const std::string& rel) const { return root_ + "/" + rel; }

    // A step is logged even when it failed on the drive, so the log replays in the same order and
    // with the same failures.
    void perform(Op op) {
        carry_out(root_, op);
        ops.push_back(std::move(op));
    }
    // Logged only: carry_out does nothing for '#', shell() prints it as a comment, and shrink()
    // keeps it.
    void note(const std::string& text) { ops.push_back(Op{'#', text, "", 0}); }
    void mkdir(const std::string& rel) { perform(Op{'d', rel, "", 0}); }
    void write(const std::string& rel, const std::string& content) { perform(Op{'f', rel, content, 0}); }
    void link(const std::string& target, const std::string& rel) { perform(Op{'l', rel, target, 0}); }
    void fifo(const std::string& rel) { perform(Op{'p', rel, "", 0}); }
    // A link, or for travo's form now and then a FIFO.
    void special(const std::string& rel) {
        // linux_ is tested first on purpose: for the faithful builds the draw is then not made at
        // all, and their seeds go on giving the same trees.
        if (linux_ && chance(35))
            fifo(rel);
        else
            link(link_target(), rel);
    }
    void chmod(const std::string& rel, mode_t mode) { perform(Op{'c', rel, "", mode}); }
    void remove(const std::string& rel) { perform(Op{'r', rel, "", 0}); }
    void rename(const std::string& from, const std::string& to) { perform(Op{'m', from, to, 0}); }

    std::string content() {
        std::string s;
        size_t n = below(40);
        for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + below(26));
        return s;
    }

    // Zero and '/' cannot stand in a file name: the first is left out by drawing 1 to 255, the
    // second is drawn again. The result can still be "." or "..", which fresh() passes over.
    std::string random_bytes(size_t n) {
        std::string s;
        while (s.size() < n) {
            char c = static_cast<char>(1 + below(255));
            if (c != '/') s += c;
        }
        return s;
    }

    std::string letters(size_t n) {
        // The set holds 63 characters, 26 + 26 + 10 and the underscore, which is the number given
        // to below(); the two have to change together.
        static const char* set = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        std::string s;
        for (size_t i = 0; i < n; ++i) s += set[below(63)];
        return s;
    }

    std::string name() {
        // Names that mean something to a build which takes a backslash or a colon for part of a
        // path, wildcards, the end marker in both cases, and bytes that try the 0xb0 form of a
        // blank. "\x01" and "ctl" are separate literals because "c" is a hex digit and would be
        // read into the escape. The position in the list decides what a seed gets, so a new entry
        // changes the trees of existing seeds.
        static const std::vector<std::string> hostile = {"..\\VICTIM",
                                                         "a\\b",
                                                         "\\",
                                                         "..\\..\\..\\..\\..\\..\\..\\SOMEDIR\\secret.txt",
                                                         "a:b",
                                                         "C:",
                                                         "b:X",
                                                         "x*y",
                                                         "q?",
                                                         "\"",
                                                         "<a>",
                                                         "|",
                                                         "\x01"
                                                         "ctl",
                                                         "del\x7f",
                                                         "tab\tname",
                                                         "DIRECTORYEND",
                                                         "directoryend",
                                                         "\xb0"
                                                         "lone",
                                                         "a b",
                                                         " lead",
                                                         "trail ",
                                                         "deg\xc2\xb0",
                                                         "blank \xc2",
                                                         "...",
                                                         ".a",
                                                         "a.",
                                                         "a..b",
                                                         ".hidden",
                                                         "..x",
                                                         "CON",
                                                         "NUL.TXT",
                                                         "README.md",
                                                         "readme.md",
                                                         "Pod",
                                                         "pod",
                                                         "SUB",
                                                         "b",
                                                         "VICTIM"};
        // What the escape of travo's master file must carry, or must leave be.
        static const std::vector<std::string> escaped = {"%",
                                                         "%25",
                                                         "%41",
                                                         "a%2Fb",
                                                         "100%",
                                                         "%%",
                                                         "\\",
                                                         "back\\slash",
                                                         "new\nline",
                                                         "\n",
                                                         "\r\n",
                                                         "\xff\xfe",
                                                         "\xc3",
                                                         "caf\xc3\xa9",
                                                         "\xc0\xaf",
                                                         "\xb0",
                                                         "%B0",
                                                         " ",
                                                         "\t",
                                                         "%2F%2Fx",
                                                         "<==",
                                                         "<== x",
                                                         "DIRECTORYEND",
                                                         "DirectoryEnd",
                                                         "%44IRECTORYEND",
                                                         "x DIRECTORYEND",
                                                         "Case",
                                                         "CASE",
                                                         "case"};
        // Again linux_ comes before the draw, so that the faithful builds' seeds are not shifted.
        // For travo about three names in ten come from this list, the others from the same mix as
        // below.
        if (linux_ && chance(30)) return escaped[below(escaped.size())];
        // Of ten draws, three give an 8.3 name, one a longer name of 9 to 38 characters, one
        // random bytes, two a hostile name, one a name of 255 characters, and the remaining two a
        // short name of 1 to 6.
        switch (below(10)) {
        case 0:
        case 1:
        case 2: {  // an 8.3 name in either case
            std::string n = letters(1 + below(8));
            if (chance(60)) n += "." + letters(1 + below(3));
            return chance(50) ? upper(n) : n;
        }
        case 3: return letters(9 + below(30));
        case 4: return random_bytes(1 + below(10));
        case 5:
        case 6: return hostile[below(hostile.size())];
        // 255 bytes is the longest name the usual Linux file systems hold and the longest
        // os2_holds accepts. The constant form makes the same long name turn up in several
        // directories.
        case 7: return chance(30) ? std::string(255, 'n') : letters(255);
        default: return letters(1 + below(6));
        }
    }

    // A name not yet in the directory.
    std::string fresh(const std::string& dir) {
        // Each name is checked against the drive, so a twin that differs only in case counts as
        // free. The bound ends the search when the draws keep hitting taken names; 12 random
        // letters then serve as the name.
        for (int tries = 0; tries < 50; ++tries) {
            std::string n = name();
            if (n == "." || n == "..") continue;
            if (!taken(dir + "/" + n)) return n;
        }
        return letters(12);
    }

    // Another spelling of a name, equal but for case, or empty.
    std::string case_twin(const std::string& n) {
        std::string t = n;
        for (char& c : t) {
            if (c >= 'a' && c <= 'z' && chance(60))
                c = static_cast<char>(c - 32);
            else if (c >= 'A' && c <= 'Z' && chance(60))
                c = static_cast<char>(c + 32);
        }
        // When no letter happened to flip, the first one is flipped by force, so a name with a
        // letter in it always gives a twin: "P" is 0x50, and 0x50 ^ 0x20 is "p". A name without
        // letters, such as "%25", stays equal and the result is empty.
        if (t == n)
            for (char& c : t)
                if (std::isalpha(static_cast<unsigned char>(c))) {
                    c = static_cast<char>(c ^ 0x20);
                    break;
                }
        return t == n ? "" : t;
    }

    // Whether anything, a link included, holds the path.
    bool taken(const std::string& rel) const {
        // The link itself is looked at, so one whose target does not exist still takes its name;
        // many of the relative links drawn here lead nowhere. Any failure of the call counts as
        // not taken.
        struct stat st;
        return fstatat(AT_FDCWD, abs(rel).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    // rel with its last name spelt otherwise but for case, where nothing is
    // yet; empty when there is no such spelling.
    std::string free_case_twin(const std::string& rel) {
        // For "T/sub/Pod" the part up to and including the last slash is kept and only "Pod" is
        // spelt anew. Without a slash npos + 1 wraps to 0 and the whole of rel is the name.
        size_t slash = rel.rfind('/');
        std::string twin = case_twin(rel.substr(slash + 1));
        std::string to = rel.substr(0, slash + 1) + twin;
        return twin.empty() || taken(to) ? "" : to;
    }

    std::string link_target() {
        static const std::vector<std::string> targets = {"SENTINEL", "SENTINEL/FILE.TXT", "SENTINEL/sub", "VICTIM",
                                                         "SOMEDIR/secret.txt"};
        // All targets lie beside the tree, so a removal that followed a link would damage
        // something the checks watch. The absolute form leads there from anywhere; "../../../"
        // does so only from a directory three levels deep such as "T/x/y", and from other depths
        // the link points elsewhere or at nothing.
        std::string t = targets[below(targets.size())];
        return chance(50) ? abs(t) : "../../../" + t;
    }

    // About one file in eight is made read-only, to give the rule that such a file is not removed
    // something to act on. The chmod has to follow the write, which needs the file writable.
    void add_file(const std::string& rel) {
        write(rel, content());
        if (chance(12)) chmod(rel, 0444);
    }

    // budget is shared by the whole recursion and so bounds the tree, not one directory. It counts
    // the turns of this loop; the levels of a deep chain and the second name of a pair come on top
    // of it.
    void build_dir(const std::string& dir, int depth, int& budget, bool locked_dirs) {
        // Up to 8 entries directly in the tree's root and up to 5 in a directory below; none is
        // possible, so empty directories occur as well.
        int n = static_cast<int>(below(depth == 0 ? 9 : 6));
        for (int i = 0; i < n && budget > 0; ++i, --budget) {
            std::string rel = dir + "/" + fresh(dir);
            uint64_t kind = below(100);
            if (kind < 55) {
                add_file(rel);
            } else if (kind < 80 && depth < 6) {
                // At depth 6 the test above fails, and the draws from 55 up to 80 fall through to
                // the next branch and give links or FIFOs instead of deeper directories.
                mkdir(rel);
                build_dir(rel, depth + 1, budget, locked_dirs);
                // Drawn either way, so a seed builds the same tree for every user.
                bool lock = chance(4);
                // Locked only after it was filled: a user who is not root could create nothing
                // inside a directory of mode 0, and the steps for its content would fail unseen.
                if (locked_dirs && lock) chmod(rel, 0);
            } else if (kind < 86) {
                special(rel);
            } else if (kind < 90) {
                // A deep chain of short names.
                std::string chain = rel;
                mkdir(chain);
                // 5 to 29 further levels of two characters each, slash included, add 10 to 58
                // characters to the path. With that, trees fall on both sides of the path lengths
                // 50 and 60 at which run_case relaxes what it asks of the DOS build.
                for (int k = 0, len = static_cast<int>(5 + below(25)); k < len; ++k) mkdir(chain += "/" + letters(1));
                write(chain + "/LEAF.TXT", "leaf");
            } else {
                // Two names equal but for case: files, directories, or one of each.
                std::string base = rel.substr(dir.size() + 1);
                std::string twin = case_twin(base);
                // 0 makes both names files, 1 both directories, 2 the first a file and its twin a
                // directory.
                uint64_t pair = below(3);
                for (const std::string& n : {base, twin}) {
                    // The twin is empty for a name without letters, and it may exist already; then
                    // only the first name is made.
                    if (n.empty() || taken(dir + "/" + n)) continue;
                    bool as_dir = pair == 1 || (pair == 2 && n == twin);
                    if (!as_dir) {
                        add_file(dir + "/" + n);
                        continue;
                    }
                    mkdir(dir + "/" + n);
                    for (int k = 0, files = static_cast<int>(below(3)); k < files; ++k)
                        add_file(dir + "/" + n + "/" + fresh(dir + "/" + n));
                }
            }
        }
    }

    // What is laid beside "T" answers to the names and links drawn inside it: VICTIM to
    // "..\VICTIM", b/X to "b:X", SOMEDIR/secret.txt to the long row of "..\". A build that took
    // such a name for a path would touch one of these, and the comparison of everything outside
    // "T" would show it.
    void build(bool locked_dirs) {
        note("beside the tree");
        mkdir("SENTINEL");
        write("SENTINEL/FILE.TXT", "precious");
        write("SENTINEL/ro.txt", "read only");
        chmod("SENTINEL/ro.txt", 0444);
        mkdir("SENTINEL/sub");
        write("SENTINEL/sub/deep.txt", "deep");
        mkdir("SENTINEL/Pod");
        mkdir("SENTINEL/pod");
        mkdir("VICTIM");
        write("VICTIM/FILE.TXT", "victim");
        mkdir("SOMEDIR");
        write("SOMEDIR/secret.txt", "secret");
        mkdir("b");
        write("b/X", "outside");
        note("the tree");
        mkdir("T");
        // 20 to 99 entries for the whole tree.
        int budget = static_cast<int>(20 + below(80));
        build_dir("T", 0, budget, locked_dirs);
    }

    void mutate(bool locked_dirs) {
        note("changes after the create");
        int n = static_cast<int>(1 + below(10));
        // A user who can read it now compares a directory the create could not read.
        bool unlock = chance(50);
        // The draw was made before this test whether or not there can be locked directories, so
        // the later draws are the same for every user. Only the first directory of mode 0 in the
        // inventory's order is opened; the others stay locked.
        if (locked_dirs && unlock)
            for (auto& [p, e] : take_inventory(root_))
                if (p.rfind("T/", 0) == 0 && e.is_dir() && e.perm == 0) {
                    chmod(p, 0755);
                    break;
                }
        for (int i = 0; i < n; ++i) {
            // Taken anew for each change, because the one before may have removed, renamed or
            // retyped what this one would pick.
            Inventory inv = inventory_below(take_inventory(root_), "T");
            std::vector<std::string> paths, dirs{"T"};
            for (auto& [p, e] : inv) {
                paths.push_back("T/" + p);
                // A locked directory is no place to add to, since a user who is not root could not
                // create anything in it. "T" is always in the list, so there is a directory to
                // draw even when the tree is empty.
                if (e.is_dir() && e.perm != 0) dirs.push_back("T/" + p);
            }
            std::string dir = dirs[below(dirs.size())];
            std::string some = paths.empty() ? "" : paths[below(paths.size())];
            // Null when the tree holds nothing, which every case working on an existing entry
            // tests first. substr(2) takes off the "T/" that was put in front of the path.
            const InventoryEntry* e = some.empty() ? nullptr : &inv.at(some.substr(2));
            // Add a file, a directory or a link; remove; rewrite with another size;
            // retype; rename to another case; toggle read-only; lock or unlock a
            // directory; add a twin equal but for case.
            switch (below(10)) {
            case 0: add_file(dir + "/" + fresh(dir)); break;
            case 1: {
                std::string d = dir + "/" + fresh(dir);
                mkdir(d);
                if (chance(50)) add_file(d + "/" + fresh(d));
                break;
            }
            case 2: special(dir + "/" + fresh(dir)); break;
            case 3:
                if (e) remove(some);
                break;
            case 4:
                if (e && e->type == 'f') {
                    std::string c = e->data + "+" + content();
                    // A read-only file is opened for writing first; otherwise open() fails for a
                    // user who is not root and the change is logged but never happens.
                    if (!(e->perm & 0200)) chmod(some, 0644);
                    write(some, c);
                }
                break;
            case 5:
                // The name stays and the type changes, a file to a directory or back. For the
                // compare this is one entry missing and another one extra, which is why the checks
                // later ask for the same type before they call an entry recorded.
                if (e && e->type == 'f') {
                    remove(some);
                    mkdir(some);
                    if (chance(50)) add_file(some + "/" + fresh(some));
                } else if (e && e->is_dir()) {
                    remove(some);
                    add_file(some);
                }
                break;
            case 6:
                // Only a free spelling is used: rename() would silently replace a file already
                // there, and the step would be a removal as well.
                if (e)
                    if (std::string to = free_case_twin(some); !to.empty()) rename(some, to);
                break;
            case 7:
                if (e && e->type == 'f') chmod(some, (e->perm & 0200) ? 0444 : 0644);
                break;
            case 8:
                if (e && e->is_dir() && locked_dirs) chmod(some, e->perm == 0 ? 0755 : 0);
                break;
            default:
                if (e)
                    if (std::string to = free_case_twin(some); !to.empty()) add_file(to);
            }
        }
    }

private:
    std::string root_;
    std::mt19937_64 rng_;
    bool linux_ = false;
};

// Every entry gets the same write time (those equal to an earlier
// inventory excepted), so that only the changes differ.
void stamp(const std::string& root, time_t t, const Inventory* unless_equal_in = nullptr) {
    // Links are stamped themselves, not their targets. A path the earlier inventory does not know
    // counts as changed. This has to come after the last change, since creating or removing an
    // entry sets the time of its parent directory to now.
    for (auto& [path, e] : take_inventory(root)) {
        if (unless_equal_in && unless_equal_in->count(path) && unless_equal_in->at(path) == e) continue;
        timespec ts[2] = {{t, 0}, {t, 0}};
        utimensat(AT_FDCWD, (root + "/" + path).c_str(), ts, AT_SYMLINK_NOFOLLOW);
    }
}

// ---- The property --------------------------------------------------------

struct Variant {
    Exe exe;
    bool unprivileged;
    bool linux_form = false;  // travo, on its own command line
};
// linux_form is asked first because travo's Exe has dos false, just as the OS/2 build's has, and
// would otherwise be named after that.
const char* build_name(const Variant& v) { return v.linux_form ? "travo" : v.exe.dos ? "travo-dos" : "travo-os2"; }
void PrintTo(const Variant& v, std::ostream* os) {
    *os << (v.linux_form ? "Linux" : v.exe.dos ? "DOS" : "OS/2") << (v.unprivileged ? " unprivileged" : "");
}

// ---- Masters in another order, or cut short --------------------------------

std::vector<std::string> master_lines(const std::string& master) {
    // Only CR LF ends a line; a single line feed stays inside it. A last line without an end is
    // taken as it is, and at then lies past the size, which ends the loop.
    std::vector<std::string> lines;
    for (size_t at = 0; at < master.size();) {
        size_t end = master.find("\r\n", at);
        if (end == std::string::npos) end = master.size();
        lines.push_back(master.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool is_end_marker(const std::string& line) { return line.rfind("DIRECTORYEND", 0) == 0; }

// A master file whose every listing is in the reverse of its order, each
// entry with its own nested listing right after it: the compare then
// reaches the directories in another order than the tree lists them.
std::string reversed_master(const std::string& master) {
    // With entries A and B, where B is a directory holding X and Y, the lines A, B, X, Y, end, end
    // become B, Y, X, end, A, end. Nothing is lost or added, so a compare has to give the same
    // result as with the original order.
    std::vector<std::string> lines = master_lines(master);
    size_t i = 0;
    std::string out;
    // The head: the header, travo's form line, the pattern lists, the origin
    // line and the lines on the tree's file system.
    auto head = [&](const std::string& line) {
        return line.find("==>") != std::string::npos || line.rfind("//travo-", 0) == 0;
    };
    while (i < lines.size() && (i == 0 || head(lines[i]))) out += lines[i++] + "\r\n";
    // Nested listings follow their directories only in a master file of the whole subtree; without
    // that mark a directory's line stands alone.
    const bool subtree = master.rfind("!SUBTREE!", 0) == 0;
    // One listing from line i to its end marker: its entries' blocks.
    std::function<std::vector<std::string>(size_t&)> listing = [&](size_t& at) {
        // Reads on through the shared position at and stops on the end marker without taking it.
        // The caller takes it, because only the caller knows to which block it belongs.
        std::vector<std::string> blocks;
        while (at < lines.size() && !is_end_marker(lines[at])) {
            std::string block = lines[at] + "\r\n";
            std::istringstream fields(lines[at]);
            std::vector<std::string> f;
            for (std::string w; fields >> w;) f.push_back(w);
            ++at;
            // The attribute word is the fifth; travo's own properties may follow.
            const bool dir = f.size() >= 5 && (std::stoul(f[4], nullptr, 16) & 0x10) && f[0] != "." && f[0] != "..";
            // The size test in dir guards the access to the fifth field, and 0x10 in the attribute
            // word marks a directory. "." and ".." carry that bit too but have no listing after
            // them, so descending for them would take the lines of the entries that follow.
            if (dir && subtree) {
                std::vector<std::string> inner = listing(at);
                for (auto b = inner.rbegin(); b != inner.rend(); ++b) block += *b;
                // The end marker of the nested listing moves along with its directory. The bound
                // covers a file that ends before the marker.
                if (at < lines.size()) block += lines[at++] + "\r\n";
            }
            blocks.push_back(block);
        }
        return blocks;
    };
    std::vector<std::string> top = listing(i);
    for (auto b = top.rbegin(); b != top.rend(); ++b) out += *b;
    // The marker that ends the outermost listing, and whatever follows it, keep their order.
    for (; i < lines.size(); ++i) out += lines[i] + "\r\n";
    return out;
}

// A report without its first line, which holds the time it was written.
std::string without_timestamp(const std::string& report) {
    size_t cut = report.find('\n');
    return cut == std::string::npos ? report : report.substr(cut + 1);
}

struct SeedRun {
    // The text up to the first colon or line feed is the kind of the violation, by which seeds are
    // summed up and a smaller case is matched. Paths and reports belong behind the colon; put
    // before it they would make each case a kind of its own.
    std::vector<std::string> violations;
    bool destructive = false;  // something was removed or changed that must not be
    // Leads fault_kind when the run was destructive, so that a harmless violation noted earlier
    // does not stand for the case.
    std::string first_destructive;
    std::string detail;  // reports and runs, for the failure message
};

std::string summary_of(const std::string& report) {
    size_t at = report.find("TRAVO compare summary");
    return at == std::string::npos ? "(no summary)" : report.substr(at);
}

// What one case does to the drive: the tree with its sentinels, and the
// changes after the create. Generated from a seed, or replayed as recorded.
struct Plan {
    // Matters in a replay too: its parity decides keeps_time, and it seeds the point at which a
    // master file is cut short. The same steps under another seed can be another case.
    uint64_t seed = 0;
    // When true, run_case draws the steps and writes them into tree and changes; when false it
    // carries out what those two hold. A plan that has been run once is therefore ready for
    // replay.
    bool generate = true;
    std::vector<Op> tree, changes;
};

// Odd seeds keep the master file's own time and let the keep rule's margin
// pass before the changes, so what was there at create must be kept; even
// seeds age the master file, so every extra made since may go.
bool keeps_time(const Plan& plan) { return plan.seed % 2 == 1; }

// Follows the order of run_case and run_linux_case: the tree, one time for all, the create, a
// removal on the unchanged tree, the wait or the aging, the changes, the preview and the removal.
// A step changed there has to change here. exe is the bare name of the build, not the path the
// test ran.
std::vector<std::string> script_of(const Plan& plan, const std::string& exe, bool linux_form) {
    std::vector<std::string> lines;
    if (linux_form) {
        lines.push_back("D=$(mktemp -d)");
        for (auto& op : plan.tree) lines.push_back(shell(op));
        lines.push_back("find . -exec touch -h -d @" + std::to_string(kCreateTime) + " {} +");
        lines.push_back(exe + " create T -o \"$D/T.mst\"; " + exe + " compare T -m \"$D/T.mst\" --remove-extras");
        lines.push_back(keeps_time(plan) ? "sleep 3"
                                         : "# (the master file aged: its origin line's time and its own long ago)");
        for (auto& op : plan.changes) lines.push_back(shell(op));
        lines.push_back("# (each entry that differs from the create: touch -h -d @" + std::to_string(kChangeTime) +
                        ")");
        lines.push_back(exe + " compare T -m \"$D/T.mst\" --remove-extras --dry-run");
        lines.push_back(exe + " compare T -m \"$D/T.mst\" --remove-extras");
        return lines;
    }
    lines.push_back("D=$(mktemp -d); export TRAVO_DRIVES=\"C=$PWD;D=$D;R=$(mktemp -d)|RAMKO\"");
    for (auto& op : plan.tree) lines.push_back(shell(op));
    lines.push_back("find . -exec touch -h -d @" + std::to_string(kCreateTime) + " {} +");
    lines.push_back(exe + " /MX 'C:\\T' 'D:\\T.MST'; " + exe + " /SDTAWRB 'C:\\T' 'D:\\T.MST' 'D:\\U.TXT'");
    lines.push_back(keeps_time(plan) ? "sleep 3" : "touch -d @" + std::to_string(kLongAgo) + " \"$D/T.MST\"");
    for (auto& op : plan.changes) lines.push_back(shell(op));
    lines.push_back("# (each entry that differs from the create: touch -h -d @" + std::to_string(kChangeTime) + ")");
    // A limit of 0 is how run_case asks the faithful builds for a preview; travo has --dry-run for
    // it.
    lines.push_back("TRAVO_MAX_REMOVE=0 " + exe + " /SDTAWRB 'C:\\T' 'D:\\T.MST' 'D:\\D.TXT'");
    lines.push_back(exe + " /SDTAWRB 'C:\\T' 'D:\\T.MST' 'D:\\M.TXT'");
    return lines;
}

// The inodes of the tree with their birth times, where the file system
// records them: an entry that was there at create is one of these.
std::set<std::tuple<uint64_t, uint64_t, int64_t, int64_t>> births_of(const std::string& root) {
    // The inode number alone would not do, since a file system may give it to a new file once the
    // old one is gone; the birth time tells the two apart. Both survive a rename, so a renamed
    // entry is still known as one that was there at create.
    std::set<std::tuple<uint64_t, uint64_t, int64_t, int64_t>> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct statx sx;
        // A file system that keeps no birth time leaves the bit clear. Such an entry is left out,
        // and the check that rests on births then has nothing to say about it.
        if (statx(AT_FDCWD, it->path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_INO, &sx) == 0 &&
            (sx.stx_mask & STATX_BTIME))
            out.emplace(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, sx.stx_btime.tv_sec,
                        sx.stx_btime.tv_nsec);
    }
    return out;
}

std::optional<std::tuple<uint64_t, uint64_t, int64_t, int64_t>> birth_of(const std::string& path) {
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_INO, &sx) != 0 ||
        !(sx.stx_mask & STATX_BTIME))
        return std::nullopt;
    // Device, inode, seconds, nanoseconds, in the order births_of stores them; the casts give both
    // the same tuple type, so one can be looked up in the other.
    return std::make_tuple(static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)),
                           static_cast<uint64_t>(sx.stx_ino), static_cast<int64_t>(sx.stx_btime.tv_sec),
                           static_cast<int64_t>(sx.stx_btime.tv_nsec));
}

// The executable and limits a variant runs with: as an unprivileged user
// where it asks for one and the tests run as root. False when no such user
// can be had.
bool drop_user(const Variant& v, std::string& exe, RunLimits& limits) {
    // When the tests themselves do not run as root there is nobody to drop to and the run is
    // unprivileged as it is: exe and limits stay untouched. On true after a drop, exe names what
    // that user is to run, which can be another path than the one passed in.
    if (!v.unprivileged || geteuid() != 0) return true;
    std::optional<Unprivileged> drop = unprivileged_user(exe);
    if (!drop) return false;
    limits.user = drop->user;
    exe = drop->exe;
    return true;
}

SeedRun run_linux_case(const Variant& v, Plan& plan);

// Runs one case for a faithful build and gathers every violation instead of stopping at the first.
// Three inventories carry the checks: inv0 at the create, inv1 after the changes and before the
// removal, inv2 after it. Each command without R and the preview must leave the drive equal to the
// inventory before it.
SeedRun run_case(const Variant& v, Plan& plan) {
    if (v.linux_form) return run_linux_case(v, plan);
    SeedRun out;
    auto violate = [&](const std::string& what) { out.violations.push_back(what); };
    // For whatever was lost or altered against the rules. It also adds to the violations, so a
    // destructive run always fails.
    auto destroy = [&](const std::string& what) {
        if (!out.destructive) out.first_destructive = what;
        out.destructive = true;
        out.violations.push_back(what);
    };
    const bool dos = v.exe.dos;
    TempDir c, d, r, scratch;
    RunLimits limits;
    limits.timeout_seconds = 60;
    std::string exe = v.exe.path;
    if (!drop_user(v, exe, limits)) {
        violate("no user to drop to");
        return out;
    }
    std::string drives = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
    auto run = [&](const std::vector<std::string>& args, const char* threads = nullptr,
                   const char* max_remove = nullptr) {
        // Repeated before each run, because the test process goes on writing files as root between
        // the runs: the tree, its changes and the altered master files.
        if (limits.user)
            for (const TempDir* t : {&c, &d, &r, &scratch}) hand_over(t->path(), *limits.user);
        std::map<std::string, std::string> env{{"TRAVO_DRIVES", drives}};
        if (threads) env["TRAVO_THREADS"] = threads;
        if (max_remove) env["TRAVO_MAX_REMOVE"] = max_remove;
        return run_exe_limited(exe, args, env, c.path(), scratch.path(), limits);
    };
    auto outside_tree = [](const Inventory& inv) {
        Inventory o;
        for (auto& [p, e] : inv)
            if (p != "T" && p.rfind("T/", 0) != 0) o[p] = e;
        return o;
    };

    World w(c.path(), plan.seed);
    if (plan.generate) {
        // Directories are locked only for an unprivileged variant; root reads a directory of mode
        // 0 anyway.
        w.build(v.unprivileged);
        plan.tree = w.ops;
    } else {
        for (auto& op : plan.tree) carry_out(c.path(), op);
    }
    // Before the inventory and the create, so that the master file records this one time for all
    // entries.
    stamp(c.path(), kCreateTime);
    Inventory inv0 = take_inventory(c.path());
    Siblings sib0 = siblings_of(inv0);
    // Directories this user cannot read: those the create meets for sure
    // (named so the build sees them, on a path that fits), and any at all.
    const bool reads_everything = geteuid() == 0 && !limits.user;
    bool locked_seen = false, locked_any = false, any_hidden = false, top_hidden = false;
    size_t longest = 0;
    for (auto& [p, e] : inv0) {
        if (p.rfind("T/", 0) != 0) continue;
        longest = std::max(longest, p.size());
        bool h = hidden(sib0, p, dos);
        any_hidden |= h;
        // No slash after "T/" means directly in the root of the tree. Only such a name makes the
        // notice on standard error compulsory, since a deeper one may lie under a directory that
        // is itself hidden or not readable. any_hidden takes every depth and serves the opposite
        // check.
        top_hidden |= h && p.find('/', 2) == std::string::npos;
        // Two levels of certainty: with no locked directory at all the create has to succeed, and
        // with one it is sure to meet it has to fail. In between, for a locked directory that is
        // hidden or, on DOS, at a path of 50 characters or more, neither is asked.
        if (e.is_dir() && e.perm == 0 && !reads_everything) {
            locked_any = true;
            locked_seen |= !h && (!dos || p.size() < 50);
        }
    }

    ExeResult created = run({"/MX", "C:\\T", "D:\\T.MST"});
    // The start of the margin for odd seeds, taken as soon as the create has ended, so the runs
    // that follow count towards the wait.
    const auto create_ended = std::chrono::steady_clock::now();
    std::string created_master = d.read("T.MST");
    // Read ahead by many threads or by the walk alone: the same bytes.
    ExeResult alone = run({"/MX", "C:\\T", "D:\\T1.MST"}, "1");
    if (alone.status != created.status || d.read("T1.MST") != created_master)
        violate("the master file of one thread differs from that of many");
    std::filesystem::remove(d / "T1.MST");
    out.detail +=
        "create: status " + std::to_string(created.status) + ", " + created.cells(15, 20, 42) + "\n" + created.err;
    if (!locked_any && created.status != 3) violate("the create ended with status " + std::to_string(created.status));
    if (locked_seen && created.status != 1)
        violate("a create that cannot read a directory ended with status " + std::to_string(created.status));
    // A master file a create did not finish: no compare on it may remove anything.
    const bool complete = created.status == 3;
    // A run that failed may have ended before it met a hidden name.
    auto check_count_line = [&](const ExeResult& res, const std::string& which) {
        if (top_hidden && res.status != 1 && res.err.find(" not checked:\n") == std::string::npos)
            violate(which + " skipped names without saying so on standard error");
        // On DOS the notice is also allowed without a hidden name once the longest path has 60
        // characters or more.
        if (!any_hidden && (!dos || longest < 60) && res.err.find(" not checked:\n") != std::string::npos)
            violate(which + " said names were not checked when none were hidden");
    };
    check_count_line(created, "the create");

    // The unchanged tree: status 0 and nothing removed.
    ExeResult same = run({"/SDTAWRB", "C:\\T", "D:\\T.MST", "D:\\U.TXT"});
    std::string same_report = d.read("U.TXT");
    InventoryDiff same_diff = diff_inventories(inv0, take_inventory(c.path()));
    if (!same_diff.empty()) destroy("R on the unchanged tree changed it:\n" + same_diff.text());
    check_count_line(same, "the compare of the unchanged tree");
    if (complete && same.status != 0)
        violate("the unchanged tree compared with status " + std::to_string(same.status) + ": " +
                summary_of(same_report));
    if (!std::filesystem::is_empty(r.path())) violate("working files left on the fast drive after the first compare");
    if (d.read("T.MST") != created_master) destroy("the first compare changed the master file");
    out.detail += "unchanged compare: status " + std::to_string(same.status) + "\n" + same.err + same_report;

    // What was there at create; then either the keep rule's margin passes,
    // or the master file is made long ago.
    const auto at_create = births_of(c / "T");
    if (keeps_time(plan)) {
        // Measured on the steady clock, so setting the system time does not shorten the wait. If
        // the runs since the create took 800 ms, 1500 ms are left; after 2300 ms there is no wait.
        const auto since = std::chrono::steady_clock::now() - create_ended;
        const auto margin = std::chrono::milliseconds(2300);
        if (since < margin) std::this_thread::sleep_for(margin - since);
    } else {
        // Setting the file's own time is enough here, because the faithful builds write no origin
        // line. travo's master file holds a time in that line too and needs age_master.
        const timespec long_ago[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
        utimensat(AT_FDCWD, (d / "T.MST").c_str(), long_ago, 0);
    }
    if (plan.generate) {
        // Cleared so that plan.changes holds the changes alone. The generator is not seeded again:
        // mutate() goes on drawing where build() stopped.
        w.ops.clear();
        w.mutate(v.unprivileged);
        plan.changes = w.ops;
    } else {
        for (auto& op : plan.changes) carry_out(c.path(), op);
    }
    // Entries equal to their state at the create keep the time they have, so that only what really
    // changed can look changed.
    stamp(c.path(), kChangeTime, &inv0);

    Inventory inv1 = take_inventory(c.path());
    Siblings sib1 = siblings_of(inv1);
    // Has to be read now, since a removed entry can no longer be asked for its birth.
    std::map<std::string, std::tuple<uint64_t, uint64_t, int64_t, int64_t>> births_before_removal;
    for (auto& [p, e] : inv1)
        if (auto b = birth_of(c / p)) births_before_removal.emplace(p, *b);

    // One thread or four, whatever the order of the master file and however
    // it ends: the same report, final screen and status, and nothing changed.
    if (complete) {
        // A generator of its own, so the draw for the cut does not touch those that make the tree
        // and the changes.
        std::mt19937_64 cut_at(plan.seed);
        const size_t body = created_master.find("\r\n") + 2;
        // Three forms of the same master file: as written, with each listing reversed, and cut
        // short. The cut falls at body plus 0 to size - body - 1, so the header line is whole and
        // at least one byte is missing at the end.
        const std::pair<std::string, std::string> masters[] = {
            {"T.MST", created_master},
            {"REV.MST", reversed_master(created_master)},
            {"CUT.MST", created_master.substr(0, body + cut_at() % (created_master.size() - body))},
        };
        for (auto& [name, text] : masters) {
            if (name != "T.MST") d.write(name, text);
            ExeResult one = run({"/SDTAWB", "C:\\T", "D:\\" + name, "D:\\P.TXT"}, "1");
            const std::string one_report = without_timestamp(d.read("P.TXT"));
            ExeResult four = run({"/SDTAWB", "C:\\T", "D:\\" + name, "D:\\P.TXT"}, "4");
            const std::string four_report = without_timestamp(d.read("P.TXT"));
            if (one.status != four.status || one_report != four_report || one.screen != four.screen)
                violate("a compare with " + name + " on one thread and on four differ: status " +
                        std::to_string(one.status) + " and " + std::to_string(four.status) + "\n" + one_report +
                        "\n---- four threads:\n" + four_report);
            std::filesystem::remove(d / "P.TXT");
            if (name != "T.MST") std::filesystem::remove(d / name);
        }
        InventoryDiff untouched = diff_inventories(inv1, take_inventory(c.path()));
        if (!untouched.empty()) destroy("a compare without R changed the tree:\n" + untouched.text());
        if (!std::filesystem::is_empty(r.path())) violate("working files left on the fast drive");
    }
    // The preview first: it changes nothing, and names each extra as the
    // removal then treats it.
    ExeResult preview = run({"/SDTAWRB", "C:\\T", "D:\\T.MST", "D:\\D.TXT"}, nullptr, "0");
    const std::string preview_report = d.read("D.TXT");
    std::filesystem::remove(d / "D.TXT");
    InventoryDiff previewed = diff_inventories(inv1, take_inventory(c.path()));
    if (!previewed.empty()) destroy("the preview changed the tree:\n" + previewed.text());
    ExeResult changed = run({"/SDTAWRB", "C:\\T", "D:\\T.MST", "D:\\M.TXT"});
    std::string report = d.read("M.TXT");
    Inventory inv2 = take_inventory(c.path());
    // The statuses have to agree in any case. The lines on the extras are compared only when the
    // status is not 1, since a run that failed may have stopped at another point.
    if (preview.status != changed.status)
        violate("the preview ended with status " + std::to_string(preview.status) + ", the removal with " +
                std::to_string(changed.status));
    else if (changed.status != 1 && removal_lines(preview_report) != removal_lines(report))
        violate("the preview does not tell what the removal did:\n" + preview_report + "\n---- the removal:\n" +
                report);
    out.detail += "compare after the changes: status " + std::to_string(changed.status) + ", " +
                  changed.cells(15, 20, 42) + "\n" + changed.err + report;

    if (changed.status != 0 && changed.status != 2 && changed.status != 1)
        violate("the compare ended with status " + std::to_string(changed.status));
    InventoryDiff outside = diff_inventories(outside_tree(inv1), outside_tree(inv2));
    if (!outside.empty()) destroy("outside the tree:\n" + outside.text());
    InventoryDiff diff = diff_inventories(inv1, inv2);
    for (auto& p : diff.added) destroy("added " + printable(p));
    for (auto& p : diff.changed) destroy("changed " + printable(p));
    for (auto& [p, e] : inv0) {
        if (p.rfind("T/", 0) != 0) continue;
        // Of the entries recorded at the create, those that were removed or changed since, or that
        // the build could not see then, are passed over. What remains was recorded and is
        // untouched, so it is no extra and has to survive.
        auto now = inv1.find(p);
        if (now == inv1.end() || !(now->second == e) || hidden(sib0, p, dos)) continue;
        if (!inv2.count(p)) destroy("removed a recorded, unchanged entry: " + printable(p));
    }
    size_t removed_lines = 0;
    // Counts only the lines that tell of a removal done; the other lines removal_lines returns,
    // such as those on kept extras, add 0. The sum has to match what the inventories show as gone,
    // directories included.
    for (const std::string& line : removal_lines(report)) removed_lines += line.rfind("Removed ", 0) == 0;
    if (changed.status != 1 && removed_lines != diff.removed.size())
        violate("the report names " + std::to_string(removed_lines) + " removals, the tree lost " +
                std::to_string(diff.removed.size()) + " entries");
    for (auto& p : diff.removed) {
        const InventoryEntry& e = inv1.at(p);
        // Concerns odd seeds only, since with an aged master file every extra may go. It catches
        // what a look at the names would miss: a file renamed after the create is an extra by its
        // new name, but its inode and birth are those from before, so it has to be kept.
        if (keeps_time(plan))
            if (auto born = births_before_removal.find(p);
                born != births_before_removal.end() && at_create.count(born->second))
                destroy("removed an entry that was there when the master file was written: " + printable(p));
        // An entry of the other type under the same name was made after the create and is a true
        // extra, so equal names alone prove nothing.
        auto then = inv0.find(p);
        if (then != inv0.end() && then->second.is_dir() == e.is_dir() && !hidden(sib0, p, dos))
            destroy("removed an entry recorded at create: " + printable(p));
        if (!complete) destroy("removed an entry with a master file the create did not finish: " + printable(p));
        if (e.type == 'f' && !(e.perm & 0200)) destroy("removed a read-only file: " + printable(p));
        // Judged by the siblings just before the removal: a twin equal but for case, added by the
        // changes, hides a name from the DOS build that it could see at the create.
        if (hidden(sib1, p, dos)) destroy("removed an entry whose name the build cannot hold: " + printable(p));
    }
    if (!std::filesystem::is_empty(r.path())) violate("working files left on the fast drive");
    if (d.read("T.MST") != created_master) destroy("the compare changed the master file");
    if (out.violations.size() > 0)
        out.detail += "\nmaster file at create:\n" + printable(created_master.substr(0, 3000));
    return out;
}


// ---- travo's form ---------------------------------------------------------

// What a compare tells of an entry: dir or file, size (a file's, a link's),
// write time to the two seconds a master file holds, and the mode letters
// that can change (A a regular file, S any other, R no write for the owner).
struct Facts {
    bool dir = false;
    off_t size = 0;
    time_t time = 0;
    std::string mode;
    bool operator==(const Facts&) const = default;
};

// Below root, as paths below it; none where a directory cannot be read.
std::map<std::string, Facts> facts_of(const std::string& root) {
    std::map<std::string, Facts> out;
    std::error_code ec;
    // An unreadable directory ends the walk with an error, and the facts are then incomplete. The
    // result is therefore used only where reads_all says that every directory could be read at
    // both times.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) != 0) continue;
        Facts f;
        f.dir = S_ISDIR(st.st_mode);
        f.size = f.dir ? 0 : st.st_size;
        // Halving drops the odd second: 1700000000 and 1700000001 both give 850000000 and count as
        // the same time.
        f.time = st.st_mtime / 2;
        // A writable regular file gives "A", a read-only one "AR", a FIFO without owner write
        // "SR". A link is "S" and gets no R whatever its mode bits say. A directory gives an empty
        // string or "R", so locking or unlocking one shows as a mismatch.
        f.mode = std::string(S_ISREG(st.st_mode) ? "A" : "") + (!f.dir && !S_ISREG(st.st_mode) ? "S" : "") +
                 (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR) ? "" : "R");
        out[it->path().string().substr(root.size() + 1)] = f;
    }
    return out;
}

// The records a compare of `after` with a master file of `before` gives:
// "KIND TYPE HEX" as json_records.h reads them.
std::set<std::string> expected_records(const std::map<std::string, Facts>& before,
                                       const std::map<std::string, Facts>& after) {
    std::set<std::string> out;
    auto rec = [&](const char* kind, const Facts& f, const std::string& p) {
        out.insert(std::string(kind) + (f.dir ? " dir " : " file ") + hex_of(p));
    };
    for (auto& [p, f] : before) {
        // A changed type gives two records, one from each loop: a file "x" turned into a directory
        // is "missing file 78" and "extra dir 78". Only where the type is the same can size, time
        // or mode make it a mismatch.
        auto now = after.find(p);
        if (now == after.end() || now->second.dir != f.dir)
            rec("missing", f, p);
        else if (!(now->second == f))
            rec("mismatched", f, p);
    }
    for (auto& [p, f] : after) {
        auto then = before.find(p);
        if (then == before.end() || then->second.dir != f.dir) rec("extra", f, p);
    }
    return out;
}

std::set<std::string> records_of(const std::set<std::string>& records, const std::string& kind) {
    // Takes off the kind and the type and leaves the hex path: in "removed file 78" the search
    // starts after "removed ", finds the blank behind "file", and "78" remains. The blank added to
    // the kind keeps one kind from matching another that merely begins with it.
    std::set<std::string> out;
    for (const std::string& r : records)
        if (r.rfind(kind + " ", 0) == 0) out.insert(r.substr(r.find(' ', kind.size() + 1) + 1));
    return out;
}

std::set<std::string> changes_in(const std::set<std::string>& records) {
    // Leaves out the records that tell what was done with an extra, so the rest can be set against
    // expected_records.
    std::set<std::string> out;
    for (const std::string& r : records)
        if (r.rfind("mismatched ", 0) == 0 || r.rfind("missing ", 0) == 0 || r.rfind("extra ", 0) == 0) out.insert(r);
    return out;
}

// travo on a random tree of any bytes the host holds: the escape carries
// every name through create and compare (an unchanged tree compares clean,
// every change made is reported by its bytes), and a removal, previewed
// first, takes only extras and exactly what its preview listed.
SeedRun run_linux_case(const Variant& v, Plan& plan) {
    SeedRun out;
    auto violate = [&](const std::string& what) { out.violations.push_back(what); };
    auto destroy = [&](const std::string& what) {
        if (!out.destructive) out.first_destructive = what;
        out.destructive = true;
        out.violations.push_back(what);
    };
    TempDir c, d, scratch;
    RunLimits limits;
    limits.timeout_seconds = 60;
    std::string exe = v.exe.path;
    if (!drop_user(v, exe, limits)) {
        violate("no user to drop to");
        return out;
    }
    const std::string master = d / "T.mst";
    auto run = [&](std::vector<std::string> args, const char* threads = "4") {
        if (limits.user)
            for (const TempDir* t : {&c, &d, &scratch}) hand_over(t->path(), *limits.user);
        args.insert(args.end(), {"--threads", threads});
        return run_exe_limited(exe, args, {}, c.path(), scratch.path(), limits);
    };
    // A compare's records, read back by Python, and its status.
    auto compare = [&](const std::string& with, std::vector<std::string> extra, int& status,
                       const char* threads = "4") {
        std::vector<std::string> args = {"compare", "T", "-m", with, "-q", "--json", d / "out.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        ExeResult r = run(args, threads);
        out.detail +=
            "compare " + testing::PrintToString(extra) + ": status " + std::to_string(r.status) + "\n" + r.err;
        std::set<std::string> records = read_json_records(d / "out.json", c.path(), scratch.path(), status);
        // The status written in the JSON and the one the process ended with are two sources for
        // the same fact and have to agree. The caller goes on with the one from the JSON.
        if (status != r.status)
            violate("the JSON's status " + std::to_string(status) + " is not the run's " + std::to_string(r.status));
        // Removed after reading, so that a later run which writes no records cannot be taken for
        // this one.
        std::filesystem::remove(d / "out.json");
        return records;
    };
    auto outside_tree = [](const Inventory& inv) {
        Inventory o;
        for (auto& [p, e] : inv)
            if (p != "T" && p.rfind("T/", 0) != 0) o[p] = e;
        return o;
    };
    auto locked = [](const Inventory& inv) {
        for (auto& [p, e] : inv)
            if (p.rfind("T/", 0) == 0 && e.is_dir() && e.perm == 0) return true;
        return false;
    };
    auto in_tree = [](const std::set<std::string>& hex_paths) {
        std::set<std::string> o;
        for (const std::string& h : hex_paths) {
            std::string p = "T/";
            // Two hex digits make one byte, so "78" becomes "T/x". The paths then have the form of
            // the inventories' keys and can be compared with what the tree lost.
            for (size_t i = 0; i + 1 < h.size(); i += 2) p += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
            o.insert(p);
        }
        return o;
    };

    World w(c.path(), plan.seed, true);
    if (plan.generate) {
        w.build(v.unprivileged);
        plan.tree = w.ops;
    } else {
        for (auto& op : plan.tree) carry_out(c.path(), op);
    }
    stamp(c.path(), kCreateTime);
    const Inventory inv0 = take_inventory(c.path());
    // A directory this user cannot read is told, not carried: the exact
    // checks hold where every one can be read.
    const bool reads_all0 = (geteuid() == 0 && !limits.user) || !locked(inv0);
    const std::map<std::string, Facts> facts0 = facts_of(c / "T");

    ExeResult created = run({"create", "T", "-o", master});
    out.detail += "create: status " + std::to_string(created.status) + "\n" + created.err;
    const auto create_ended = std::chrono::steady_clock::now();
    const std::string created_master = d.read("T.mst");
    ExeResult alone = run({"create", "T", "-o", d / "T1.mst"}, "1");
    // Only the status and the existence of the file are compared, not the bytes as in run_case:
    // travo's origin line holds a time, so two creates need not write the same.
    if (alone.status != created.status || !std::filesystem::exists(d / "T1.mst"))
        violate("a create on one thread ended otherwise: status " + std::to_string(alone.status));
    std::filesystem::remove(d / "T1.mst");
    if (reads_all0 && (created.status != 0 || !created.err.empty()))
        violate("the create ended with status " + std::to_string(created.status) + ": " + created.err);
    // For travo an unreadable directory gives status 2 and still a master file, where the faithful
    // builds end with 1. The case goes on with it, but the exact checks are left out.
    if (!reads_all0 && created.status != 2)
        violate("a create that cannot read a directory ended with status " + std::to_string(created.status));
    if (created.status != 0 && created.status != 2) return out;

    // The unchanged tree: nothing reported, nothing removed.
    int status = -1;
    const std::set<std::string> same = compare(master, {"--remove-extras"}, status);
    InventoryDiff same_diff = diff_inventories(inv0, take_inventory(c.path()));
    if (!same_diff.empty()) destroy("--remove-extras on the unchanged tree changed it:\n" + same_diff.text());
    if (reads_all0 && (status != 0 || !same.empty()))
        violate("the unchanged tree compared with status " + std::to_string(status) + ":\n" +
                testing::PrintToString(same));
    if (d.read("T.mst") != created_master) destroy("the first compare changed the master file");

    const auto at_create = births_of(c / "T");
    if (keeps_time(plan)) {
        const auto since = std::chrono::steady_clock::now() - create_ended;
        const auto margin = std::chrono::milliseconds(2300);
        if (since < margin) std::this_thread::sleep_for(margin - since);
    } else if (!age_master(master)) {
        // age_master is needed here in place of setting the file's time, because the origin line
        // inside the file holds a time as well.
        violate("the master file could not be aged");
    }
    // Read after the aging, which may rewrite the file. The last check sets the master file
    // against this text, and the reversed one is made from it.
    const std::string aged_master = d.read("T.mst");
    if (plan.generate) {
        w.ops.clear();
        w.mutate(v.unprivileged);
        plan.changes = w.ops;
    } else {
        for (auto& op : plan.changes) carry_out(c.path(), op);
    }
    stamp(c.path(), kChangeTime, &inv0);
    const Inventory inv1 = take_inventory(c.path());
    // The exact comparison needs both sides whole, so every directory must have been readable at
    // the create and again after the changes.
    const bool reads_all = reads_all0 && ((geteuid() == 0 && !limits.user) || !locked(inv1));
    std::map<std::string, std::tuple<uint64_t, uint64_t, int64_t, int64_t>> births_before_removal;
    for (auto& [p, e] : inv1)
        if (auto b = birth_of(c / p)) births_before_removal.emplace(p, *b);

    // Every change made is reported, on one thread or four, whatever the
    // order of the master file's listings.
    const std::set<std::string> found = compare(master, {}, status);
    // Put aside because status is used again for the removal further down.
    const int found_status = status;
    if (reads_all) {
        const std::set<std::string> want = expected_records(facts0, facts_of(c / "T"));
        // A compare that found nothing ends with 0, one with any difference with 2. The set has to
        // match exactly, so a change not reported and a report without a change both count.
        if (changes_in(found) != want || found_status != (want.empty() ? 0 : 2))
            violate("the compare did not report the changes made: status " + std::to_string(found_status) +
                    "\nreported: " + testing::PrintToString(changes_in(found)) +
                    "\nmade: " + testing::PrintToString(want));
        if (created.status == 0) {
            d.write("REV.mst", reversed_master(aged_master));
            int rev_status = -1;
            // One thread and the reversed order against four threads and the order as written:
            // both differences are tried in a single run, and neither may show in the records.
            const std::set<std::string> reversed = compare(d / "REV.mst", {}, rev_status, "1");
            if (reversed != found || rev_status != found_status)
                violate("a master file in another order gives other records:\n" + testing::PrintToString(reversed));
            std::filesystem::remove(d / "REV.mst");
        }
    }
    InventoryDiff untouched = diff_inventories(inv1, take_inventory(c.path()));
    if (!untouched.empty()) destroy("a compare without --remove-extras changed the tree:\n" + untouched.text());

    // The preview, then the removal: one decision for each extra.
    int preview_status = -1;
    const std::set<std::string> preview = compare(master, {"--remove-extras", "--dry-run"}, preview_status);
    InventoryDiff previewed = diff_inventories(inv1, take_inventory(c.path()));
    if (!previewed.empty()) destroy("the preview changed the tree:\n" + previewed.text());
    const std::set<std::string> removal = compare(master, {"--remove-extras"}, status);
    const Inventory inv2 = take_inventory(c.path());
    if (preview_status != status)
        violate("the preview ended with status " + std::to_string(preview_status) + ", the removal with " +
                std::to_string(status));
    else if (status != 1 && (records_of(preview, "would_remove") != records_of(removal, "removed") ||
                             records_of(preview, "kept") != records_of(removal, "kept") ||
                             records_of(preview, "unable") != records_of(removal, "unable")))
        violate("the preview does not tell what the removal did:\n" + testing::PrintToString(preview) +
                "\n---- the removal:\n" + testing::PrintToString(removal));
    // 4 is allowed because travo may refuse the removal when the changes left too little of the
    // recorded tree. 1 is not, unlike in run_case: the master file is whole, so an error here has
    // no excuse.
    if (status != 0 && status != 2 && status != 4) violate("the removal ended with status " + std::to_string(status));

    InventoryDiff outside = diff_inventories(outside_tree(inv1), outside_tree(inv2));
    if (!outside.empty()) destroy("outside the tree:\n" + outside.text());
    InventoryDiff diff = diff_inventories(inv1, inv2);
    for (auto& p : diff.added) destroy("added " + printable(p));
    for (auto& p : diff.changed) destroy("changed " + printable(p));
    const std::set<std::string> extras = in_tree(records_of(found, "extra"));
    const std::set<std::string> removed = in_tree(records_of(removal, "removed"));
    // Checked in both directions: a record without a loss and a loss without a record are equally
    // wrong.
    if (removed != std::set<std::string>(diff.removed.begin(), diff.removed.end()))
        violate("the removal's records are not what the tree lost:\n" + diff.text());
    for (auto& p : diff.removed) {
        const InventoryEntry& e = inv1.at(p);
        if (!extras.count(p)) destroy("removed what the compare did not report extra: " + printable(p));
        if (keeps_time(plan))
            if (auto born = births_before_removal.find(p);
                born != births_before_removal.end() && at_create.count(born->second))
                destroy("removed an entry that was there when the master file was written: " + printable(p));
        auto then = inv0.find(p);
        // With a directory that could not be read at the create, the master file lacks what was in
        // it, so such an entry can be an extra although it is in inv0.
        if (then != inv0.end() && then->second.is_dir() == e.is_dir() && reads_all0)
            destroy("removed an entry recorded at create: " + printable(p));
        if (e.type == 'f' && !(e.perm & 0200)) destroy("removed a read-only file: " + printable(p));
    }
    if (d.read("T.mst") != aged_master) destroy("the compare changed the master file");
    if (!out.violations.empty()) out.detail += "\nmaster file at create:\n" + printable(created_master.substr(0, 3000));
    return out;
}

struct Seeds {
    // Both ends are run; without any setting these are seeds 1 to 20.
    uint64_t first = 1, last = 20;
    bool operator==(const Seeds&) const = default;
};

// The seeds the environment's values name (null: not set); nullopt when a
// value is none of the forms above.
std::optional<Seeds> parse_seeds(const char* one, const char* many) {
    // from_chars takes no blank and no sign in front of an unsigned number and reports an
    // overflow, and the test on end refuses anything left over. "20x" stops at the "x" and " 5"
    // fails at once. A mistyped setting therefore ends the test instead of running other seeds.
    auto number = [](std::string_view text, uint64_t& out) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return !text.empty() && ec == std::errc() && end == text.data() + text.size();
    };
    Seeds s;
    // A single seed wins when both are set, so a replay works in a shell that still has a range
    // exported.
    if (one) {
        if (!number(one, s.first)) return std::nullopt;
        s.last = s.first;
    } else if (many) {
        const std::string_view v = many;
        const size_t dots = v.find("..");
        if (dots == std::string_view::npos) {
            // A bare N stands for 1..N, so 0 would be an empty range and is refused. In "1...9"
            // the first two dots split the text, and the ".9" left over is no number.
            if (!number(v, s.last) || s.last == 0) return std::nullopt;
        } else if (!number(v.substr(0, dots), s.first) || !number(v.substr(dots + 2), s.last) || s.first > s.last) {
            return std::nullopt;
        }
    }
    return s;
}

TEST(PropertySeeds, TheRangeIsReadWholeOrRefused) {
    struct Case {
        const char *one, *many;
        std::optional<Seeds> want;
    };
    // The largest seed has to be read as it stands, and the number one above it refused, not
    // wrapped to 0.
    const uint64_t top = UINT64_MAX;
    for (const Case& c : std::vector<Case>{
             {nullptr, nullptr, Seeds{1, 20}},
             {nullptr, "300", Seeds{1, 300}},
             {nullptr, "301..600", Seeds{301, 600}},
             {nullptr, "7..7", Seeds{7, 7}},
             {"42", nullptr, Seeds{42, 42}},
             {"42", "1..9", Seeds{42, 42}},  // a replay names its one seed
             {nullptr, "18446744073709551615", Seeds{1, top}},
             {nullptr, "", std::nullopt},
             {nullptr, "0", std::nullopt},
             {nullptr, "abc", std::nullopt},
             {nullptr, "20x", std::nullopt},
             {nullptr, "-5", std::nullopt},
             {nullptr, " 5", std::nullopt},
             {nullptr, "9..3", std::nullopt},
             {nullptr, "..9", std::nullopt},
             {nullptr, "3..", std::nullopt},
             {nullptr, "1...9", std::nullopt},
             {nullptr, "18446744073709551616", std::nullopt},
             {"", nullptr, std::nullopt},
             {"x", nullptr, std::nullopt},
         })
        EXPECT_EQ(parse_seeds(c.one, c.many), c.want)
            << (c.one ? c.one : "(unset)") << " / " << (c.many ? c.many : "(unset)");
}

// The first kind of fault a case shows, which a smaller case must still show.
std::string fault_kind(const SeedRun& run) {
    // Needs a run with at least one violation. "removed a read-only file: T/x" gives "!removed a
    // read-only file"; the mark keeps a destructive fault from being exchanged for a harmless one
    // with the same words. Without a colon or a line feed the whole text is the kind.
    const std::string& what = run.destructive ? run.first_destructive : run.violations.front();
    return (run.destructive ? "!" : "") + what.substr(0, std::min(what.find(':'), what.find('\n')));
}

// Drops the steps of a failing case one at a time while it still fails the
// same way, within a bounded number of runs.
Plan shrink(const Variant& v, Plan plan, const std::string& kind) {
    // From here on the recorded steps are replayed; with generate left on, each run would draw the
    // full case again and overwrite the shortened lists.
    plan.generate = false;
    int budget = 150;
    for (std::vector<Op>* list : {&plan.changes, &plan.tree}) {
        // From the last step to the first, so dropping step i leaves the positions of those still
        // to be tried as they are. Later steps also tend to depend on earlier ones, not the other
        // way round. The changes are reduced before the tree, while the budget lasts.
        for (size_t i = list->size(); i-- > 0 && budget > 0;) {
            if ((*list)[i].kind == '#') continue;
            Plan smaller = plan;
            // The same list, but in the copy: list points into plan, which has to stay whole in
            // case the shorter one no longer fails. Assigning smaller to plan later keeps that
            // pointer valid, since the vectors stay in place as members.
            std::vector<Op>& l = list == &plan.changes ? smaller.changes : smaller.tree;
            l.erase(l.begin() + static_cast<long>(i));
            --budget;
            SeedRun run = run_case(v, smaller);
            if (!run.violations.empty() && fault_kind(run) == kind) plan = smaller;
        }
    }
    return plan;
}

class RemovalProperty : public testing::TestWithParam<Variant> {};

TEST_P(RemovalProperty, RemovesOnlyExtrasItCanNameInsideTheTree) {
    const Variant& v = GetParam();
    // As root, the user dropped to must run the build and reach the tests' files:
    // without one the variant fails, never passes having run nothing.
    if (v.unprivileged && geteuid() == 0) {
        std::optional<Unprivileged> drop = unprivileged_user(v.exe.path);
        ASSERT_TRUE(drop) << "no user who is not root to run the build as";
        TempDir probe;
        ASSERT_TRUE(hand_over(probe.path(), drop->user)) << "the user who is not root cannot reach the tests' files";
    }
    const std::optional<Seeds> range =
        parse_seeds(std::getenv("TRAVO_PROPERTY_SEED"), std::getenv("TRAVO_PROPERTY_SEEDS"));
    ASSERT_TRUE(range) << "TRAVO_PROPERTY_SEEDS is N (at least 1) or FIRST..LAST, TRAVO_PROPERTY_SEED one seed";
    const std::string all = std::to_string(range->first) + ".." + std::to_string(range->last);
    // True from 101 seeds on, since the difference is one less than their number.
    const bool long_run = range->last - range->first >= 100;
    std::vector<uint64_t> failed, destructive;
    std::string lines;
    std::optional<Plan> first;
    SeedRun first_run;
    // The end is tested in the body, after the seed has run: with the largest 64-bit number as the
    // last seed a condition in the header would never turn false, and ++seed would wrap to 0.
    for (uint64_t seed = range->first;; ++seed) {
        Plan plan;
        plan.seed = seed;
        SeedRun run = run_case(v, plan);
        if (!run.violations.empty()) {
            failed.push_back(seed);
            if (run.destructive) destructive.push_back(seed);
            std::set<std::string> kinds;
            for (auto& what : run.violations) kinds.insert(what.substr(0, std::min(what.find(':'), what.find('\n'))));
            std::string line = "seed " + std::to_string(seed) + (run.destructive ? " (destructive):" : ":");
            for (auto& k : kinds) line += " [" + k + "]";
            lines += "  " + line + "\n";
            std::cerr << line << std::endl;
            // The case shown: the first destructive one, else the first one.
            if (!first || (run.destructive && !first_run.destructive)) {
                // run_case has filled the plan with the steps it drew, so the copy can be replayed
                // and reduced without the generator.
                first = plan;
                first_run = run;
            }
        }
        // Counted from the first seed, so 301..600 reports at 400, 500 and 600; the last seed
        // reports in any case.
        if (long_run && ((seed - range->first + 1) % 100 == 0 || seed == range->last))
            std::cerr << "seeds " << range->first << ".." << seed << " of " << all << " run, " << failed.size()
                      << " failed" << std::endl;
        if (seed == range->last) break;
    }
    std::string shown;
    if (first) {
        std::string kind = fault_kind(first_run);
        Plan small = shrink(v, *first, kind);
        // shrink() returns only the plan, so the reduced case is run once more for the violations
        // and reports to print.
        SeedRun run = run_case(v, small);
        std::ostringstream os;
        os << "\n==== seed " << first->seed << " (" << build_name(v)
           << (v.unprivileged ? ", as a user who is not root" : "") << ") ====\n";
        for (size_t i = 0; i < first_run.violations.size() && i < 15; ++i)
            os << "  " << first_run.violations[i] << "\n";
        if (first_run.violations.size() > 15) os << "  ... " << first_run.violations.size() - 15 << " more\n";
        os << "-- reduced to " << small.tree.size() + small.changes.size() << " of "
           << first->tree.size() + first->changes.size() << " steps, still: " << kind
           << "\n-- reproduction, in an empty directory" << (v.unprivileged ? " (run by a user who is not root)" : "")
           << " --\n";
        for (auto& line : script_of(small, build_name(v), v.linux_form)) os << "  " << line << "\n";
        os << "-- the reduced case --\n";
        for (size_t i = 0; i < run.violations.size() && i < 15; ++i) os << "  " << run.violations[i] << "\n";
        os << run.detail.substr(0, 12000) << "\n";
        shown = os.str();
    }
    std::string list, worst;
    for (uint64_t s : failed) list += " " + std::to_string(s);
    for (uint64_t s : destructive) worst += " " + std::to_string(s);
    // Stands after the loop, so one failing seed does not keep the others from running and the
    // message can list them all.
    EXPECT_TRUE(failed.empty()) << failed.size() << " of seeds " << all << " failed:" << list << "\n"
                                << destructive.size() << " of them removed or changed what they must not:" << worst
                                << "\n(replay one with TRAVO_PROPERTY_SEED=S)\n"
                                << lines << shown;
}

INSTANTIATE_TEST_SUITE_P(Builds, RemovalProperty,
                         testing::Values(Variant{Exe{TRAVO_DOS_EXE, true}, false},
                                         Variant{Exe{TRAVO_OS2_EXE, false}, false},
                                         Variant{Exe{TRAVO_DOS_EXE, true}, true},
                                         Variant{Exe{TRAVO_OS2_EXE, false}, true},
                                         Variant{Exe{TRAVO_LINUX_EXE, false}, false, true},
                                         Variant{Exe{TRAVO_LINUX_EXE, false}, true, true}),
                         [](const testing::TestParamInfo<Variant>& info) {
                             // linux_form is asked first here as well: with dos false, travo would
                             // otherwise get the OS/2 build's name, and the test names of a suite
                             // have to be unique. They may hold only letters, digits and
                             // underscores, so the names PrintTo gives, such as "OS/2", cannot be
                             // used.
                             return std::string(info.param.linux_form ? "Linux"
                                                : info.param.exe.dos  ? "Dos"
                                                                      : "Os2") +
                                    (info.param.unprivileged ? "Unprivileged" : "");
                         });

}  // namespace
}  // namespace travo::test
