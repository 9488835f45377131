#include "frontends/linux/run_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/form_line.h"
#include "base/master_format.h"
#include "base/origin_line.h"
#include "base/pattern_lists.h"
#include "compare/report.h"
#include "frontends/linux/name_escape.h"
#include "frontends/linux/pattern_file.h"
#include "frontends/linux/quoting.h"
#include "frontends/linux/text_report.h"
#include "frontends/linux/write_targets.h"
#include "platform/host/dos_names.h"
#include "platform/host/host_fs.h"
#include "platform/host/long_path.h"

namespace travo::linux_cli {

namespace {
// Of any length: DIR, or the directory of the master file, may lie deeper
// than a path the system takes in one call.
std::optional<std::string> canonical(const std::string& path) { return host::canonical_dir(path); }

// A file's directory and name as typed: "a/b.mst" is "a" and "b.mst".
struct Split {
    std::string dir;
    std::string name;
};
Split split_file(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return {".", path};
    return {cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1)};
}

// A name of a file the core opens, as the core spells it: the OS/2 form's
// when the run reads a faithful build's master file.
bool fits_form(const std::string& name, bool os2_names) {
    return os2_names ? host::fits_long_name(name) : name.size() <= host::kLongNameMost;
}
std::string name_error(bool os2_names) {
    const std::string most = std::to_string(host::kLongNameMost);
    return os2_names ? ": a name of more than " + most +
                           " bytes, or with a control character or one of \\ : * ? \" < > |, "
                           "cannot be used"
                     : ": a name of more than " + most + " bytes cannot be used";
}
std::string core_name(const std::string& name, bool os2_names) { return os2_names ? name : escape_name(name); }

// A file the run will name on a drive of its own: its directory must be
// there, and its name one the form holds. Gives the canonical directory.
std::optional<std::string> file_place(const std::string& what, const std::string& path, std::string& name,
                                      std::string& error, bool os2_names = false) {
    Split s = split_file(path);
    name = s.name;
    if (name.empty() || name == "." || name == "..") {
        error = what + " " + quoted(path) + " names a directory, not a file";
        return std::nullopt;
    }
    auto dir = canonical(s.dir);
    struct stat st;
    if (!dir || host::stat_path(*dir, st) != 0 || !S_ISDIR(st.st_mode)) {
        error = what + " " + quoted(path) + ": directory " + quoted(s.dir) + " does not exist";
        return std::nullopt;
    }
    if (!fits_form(name, os2_names)) {
        error = what + " " + quoted(path) + name_error(os2_names);
        return std::nullopt;
    }
    if (host::stat_path(*dir + "/" + name, st) == 0 && S_ISDIR(st.st_mode)) {
        error = what + " " + quoted(path) + " is a directory";
        return std::nullopt;
    }
    return dir;
}

// The place of the working files in a candidate directory, where only this
// user reaches them: the directory itself when no one else may write in it,
// else this user's own travo-UID in it, made or found with mode 0700. A
// place shared without the sticky bit, or owned by another user, lets
// others take entries away and is passed over. Empty, with the reason,
// when the candidate will not do.
std::optional<std::string> private_place(const std::string& candidate, std::string& why) {
    auto dir = canonical(candidate);
    struct stat st;
    if (!dir || stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(dir->c_str(), W_OK | X_OK) != 0) {
        why = quoted(candidate) + " is no directory this user can write in";
        return std::nullopt;
    }
    if (!(st.st_mode & (S_IWGRP | S_IWOTH))) return dir;
    const uid_t me = geteuid();
    if (!(st.st_mode & S_ISVTX) || (st.st_uid != 0 && st.st_uid != me)) {
        why = quoted(*dir) + " is shared without the sticky bit or belongs to another user";
        return std::nullopt;
    }
    const std::string own = (*dir == "/" ? std::string() : *dir) + "/travo-" + std::to_string(me);
    const bool made = mkdir(own.c_str(), 0700) == 0;
    int fd = open(own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat ost;
    bool ok = fd >= 0 && fstat(fd, &ost) == 0 && S_ISDIR(ost.st_mode) && ost.st_uid == me;
    // One made now has what the umask left of 0700: put right. One found
    // must be as this user made it.
    if (ok && made) ok = fchmod(fd, 0700) == 0;
    if (ok && !made) ok = (ost.st_mode & 07777) == 0700;
    if (fd >= 0) close(fd);
    if (!ok) {
        why = quoted(own) + " is not a directory of this user's own with mode 0700";
        return std::nullopt;
    }
    return own;
}

std::string joined(const std::vector<std::string>& reasons) {
    std::string text;
    for (const std::string& r : reasons) text += (text.empty() ? "" : "; ") + r;
    return text;
}

// The identity of an existing file or directory, not followed.
std::optional<std::pair<dev_t, ino_t>> identity_of(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

// Whether the canonical directory `dir` is the tree or lies below it, by
// the identity of each directory on its way up: a bind mount of the tree is
// another spelling of it too.
bool below_tree(const std::string& tree, const std::string& dir) {
    const auto root = identity_of(tree);
    for (std::string p = dir;;) {
        if (root && identity_of(p) == root) return true;
        if (p == "/" || p.empty()) return false;
        p = split_file(p).dir;
    }
}

// The first bytes of an existing regular file, as far as kKindProbe; none
// when it cannot be read.
std::optional<std::string> head_of(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string head(kKindProbe, '\0');
    struct stat st;
    ssize_t got = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 0 : -1;
    while (got >= 0 && static_cast<size_t>(got) < head.size()) {
        ssize_t n = read(fd, head.data() + got, head.size() - static_cast<size_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) got = -1;
            break;
        }
        got += n;
    }
    close(fd);
    if (got < 0) return std::nullopt;
    head.resize(static_cast<size_t>(got));
    return head;
}

// Why a file the compare writes (the report, the JSON file) may not be
// written where it is asked for, or nothing: an existing file of the tree,
// by its path or, as one with other names (hard links), maybe by another,
// is the user's, and only a report's own kind may be written over.
std::optional<std::string> not_a_file_to_write(const std::string& what, const std::string& typed,
                                               const std::string& host, const std::string& tree,
                                               const std::string& typed_tree, bool a_report) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;  // a link or no file: refused as it is opened
    const bool in_tree = below_tree(tree, split_file(host).dir);
    if (!in_tree && st.st_nlink < 2) return std::nullopt;
    if (a_report) {
        auto head = head_of(host);
        if (head && (looks_like_report(*head) || head->rfind(kTextReportMark, 0) == 0)) return std::nullopt;
    }
    if (in_tree)
        return what + " " + quoted(typed) + " is a file of " + quoted(typed_tree) +
               (a_report ? " and not a report" : "") + ": name another file";
    return what + " " + quoted(typed) + " has other names (hard links), which may be files of " + quoted(typed_tree) +
           ": name another file";
}

// The first of the host's RAM file system, the user's runtime directory and
// the temporary directory that holds a private place for the working files
// with room for the copy of the master file.
std::optional<std::string> fast_dir(std::string& error, uint64_t needed, std::string& passed, bool& no_room) {
    std::vector<std::string> candidates;
    const char* places[] = {"/dev/shm", std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* dir : places)
        if (dir && dir[0] == '/') candidates.push_back(dir);
    return private_fast_dir(candidates, error, needed, free_bytes, &passed, &no_room);
}

// Whether the master file open at fd names travo's own form on its form
// line; its first two lines are enough to tell.
// Whether the master file is travo's: its form line right after the
// header. nullopt for a file that has lost it: an origin line or a form line
// further on is only ever travo's, and read as a faithful build's file its
// names would pair with nothing, every entry extra.
std::optional<bool> written_by_travo(int fd) {
    static char head[64 * 1024];
    ssize_t n;
    do n = pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return true;  // nothing to tell: the core says what is wrong
    const std::string_view text(head, static_cast<size_t>(n));
    // Not a master file's header: no faithful build's file either.
    if (text[0] != '!') return true;
    if (master_form_of(text)) return true;
    // Up to the first line that is no comment or list line.
    for (size_t at = text.find('\n'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('\n', at + 1)) {
        const std::string_view line = text.substr(at + 1);
        if (line.rfind(kFormKeyword, 0) == 0 || line.rfind(kOriginKeyword, 0) == 0) return std::nullopt;
        if (line.rfind("//", 0) != 0 && line.rfind("I==>", 0) != 0 && line.rfind("E==>", 0) != 0 &&
            line.rfind("X==>", 0) != 0)
            break;
    }
    return false;
}

// The digest a travo master file's entries carry, from its line among
// those before the first entry (header, form, lists, comments); None where
// it has none, or it lies past the first MiB.
DigestKind master_digest(int fd) {
    std::string head(1 << 20, '\0');
    ssize_t n;
    do n = pread(fd, head.data(), head.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return DigestKind::None;
    head.resize(static_cast<size_t>(n));
    const std::string_view text(head);
    for (size_t at = text.find('\n'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('\n', at + 1)) {
        std::string_view line = text.substr(at + 1);
        line = line.substr(0, line.find('\n'));
        if (line.rfind(kDigestKeyword, 0) == 0 && line.size() > kDigestKeyword.size() &&
            line[kDigestKeyword.size()] == ' ') {
            std::string_view name = line.substr(kDigestKeyword.size() + 1);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.remove_suffix(1);
            return digest_of_name(name);
        }
        if (line.rfind("//", 0) != 0 && line.rfind("I==>", 0) != 0 && line.rfind("E==>", 0) != 0 &&
            line.rfind("X==>", 0) != 0)
            break;
    }
    return DigestKind::None;
}

bool inside(const std::string& dir, const std::string& path) {
    return dir == "/" || path == dir ||
           (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

bool same_inode(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return host::stat_path(a, sa) == 0 && host::stat_path(b, sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

OptionFlags compare_options(const Command& c) {
    const std::pair<bool, OptionFlags> bits[] = {
        {c.size, OPT_SIZE},
        {c.date, OPT_DATE},
        {c.time, OPT_TIME},
        {c.mode || (c.checks & CHECK_TYPE), OPT_MODE},
        {!c.dots, OPT_NO_DOTS},
        {!c.screen, OPT_BATCH},
        // Directories' dates and times are left out only where they are compared.
        {c.no_dir_dates && (c.date || c.time), OPT_EXCLUDE_DS},
        {c.remove_extras, OPT_REMOVE},
    };
    OptionFlags o = 0;
    for (const auto& [on, bit] : bits)
        if (on) o |= bit;
    // The fields of a master file without properties; those with them
    // compare by Settings::checks. The core compares at least one field;
    // for entries with properties (the only ones content, owner, group and
    // link are recorded for) the checks decide.
    if (!(o & OPT_ANY_PROPERTY)) o |= OPT_SIZE;
    return o;
}

void set_drive(host::DriveTable& table, char letter, const std::string& dir, std::optional<std::string> label = {}) {
    table[letter - 'A'] = host::Drive{dir, std::move(label)};
}
}  // namespace

std::string tree_name(const std::string& typed, const std::string& canonical) {
    std::string t = typed;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    std::string last = split_file(t).name;
    if (last.empty() || last == "." || last == ".." || t == "/") last = split_file(canonical).name;
    return canonical == "/" ? std::string() : last;
}

std::optional<uint64_t> free_bytes(const std::string& dir) {
    struct statvfs vs;
    if (statvfs(dir.c_str(), &vs) != 0) return std::nullopt;
    return static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
}

std::optional<std::string> private_fast_dir(const std::vector<std::string>& candidates, std::string& error,
                                            uint64_t needed, const RoomProbe& room, std::string* passed,
                                            bool* no_room) {
    std::vector<std::string> reasons, short_of_room;
    for (const std::string& candidate : candidates) {
        std::string why;
        auto place = private_place(candidate, why);
        if (!place) {
            reasons.push_back(why);
            continue;
        }
        // A copy that would not fit fails half-way: the next place takes it.
        const std::optional<uint64_t> free = needed > 0 ? room(*place) : std::nullopt;
        if (free && *free < needed) {
            short_of_room.push_back(quoted(*place) + " has " + std::to_string(*free >> 20) +
                                    " MB free, the copy takes " + std::to_string((needed + (1 << 20) - 1) >> 20) +
                                    " MB");
            continue;
        }
        if (passed) *passed = joined(short_of_room);
        return place;
    }
    if (passed) *passed = joined(short_of_room);
    if (no_room) *no_room = !short_of_room.empty();
    reasons.insert(reasons.end(), short_of_room.begin(), short_of_room.end());
    error = "no private place for the working files: " + (reasons.empty() ? "no candidate" : joined(reasons));
    return std::nullopt;
}

Planned plan_run(const Command& c, bool stderr_is_terminal) {
    Planned out;
    auto fail = [&](std::string why) {
        out.plan.reset();
        out.error = std::move(why);
        return out;
    };
    Plan plan;
    Settings& s = plan.settings;
    s.create = c.verb == Verb::Create;
    s.quiet = c.quiet;
    s.screen = c.screen;
    // Only a terminal shows a line redrawn in place; a log file would keep every copy.
    s.progress = !c.quiet && !c.screen && stderr_is_terminal && c.progress.value_or(true);
    s.dir = c.dir;

    // The tree.
    struct stat st;
    if (host::stat_path(c.dir, st) != 0) return fail("directory " + quoted(c.dir) + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail(quoted(c.dir) + " is not a directory");
    auto dir = canonical(c.dir);
    const int d = dir ? host::open_path(*dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (d < 0) return fail("directory " + quoted(c.dir) + " cannot be read: " + std::strerror(errno));
    close(d);
    set_drive(plan.drives, kTreeDrive, *dir);
    plan.start_dir = *dir;

    // The master file.
    std::string master = c.master.value_or("");
    if (master.empty()) {
        std::string name = tree_name(c.dir, *dir);
        if (name.empty())
            return fail("the root directory has no name to call the master file after: give it with " +
                        std::string(s.create ? "-o" : "-m") + " MASTER");
        master = name + ".mst";
    }
    s.master = master;
    std::string master_name;
    auto master_dir = file_place("master file", master, master_name, out.error);
    if (!master_dir) return fail(out.error);
    const std::string master_host = *master_dir + "/" + master_name;
    s.master_host = master_host;
    uint64_t master_size = 0;
    if (!s.create) {
        int fd = host::open_path(master_host, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return fail("master file " + quoted(master) + ": " + std::strerror(errno));
        struct stat ms;
        bool regular = fstat(fd, &ms) == 0 && S_ISREG(ms.st_mode);
        if (regular) master_size = static_cast<uint64_t>(ms.st_size);
        const std::optional<bool> travo_master = regular ? written_by_travo(fd) : std::optional<bool>(true);
        if (!travo_master) {
            close(fd);
            return fail("master file " + quoted(master) +
                        " is damaged: a master file of travo's that has lost its form line (//travo-form) right "
                        "after the header");
        }
        s.os2_master = !*travo_master;
        s.checks = c.checks;
        if (c.checks & CHECK_CONTENT) {
            s.digest = s.os2_master ? DigestKind::None : master_digest(fd);
            if (s.digest == DigestKind::None) {
                close(fd);
                return fail("--check content: master file " + quoted(master) +
                            " holds no digests; make it with travo create --checksum");
            }
        }
        close(fd);
        if (!regular) return fail("master file " + quoted(master) + " is not a regular file");
        if (s.os2_master && !host::fits_long_name(master_name))
            return fail("master file " + quoted(master) + name_error(true));
    }
    set_drive(plan.drives, kMasterDrive, *master_dir);
    const std::string master_dos = std::string(1, kMasterDrive) + ":\\" + core_name(master_name, s.os2_master);

    if (s.create) {
        // A file of the user's own at that path, mistyped or not, is not
        // written over unasked: the core asks too, the user is told here.
        s.force = c.force;
        s.digest = c.checksum;
        struct stat ms;
        if (host::stat_path(master_host, ms) == 0 && !S_ISREG(ms.st_mode))
            return fail("master file " + quoted(master) +
                        " is not a regular file: a master file cannot be a device or a pipe");
        if (!c.keep && !c.force && lstat(master_host.c_str(), &ms) == 0 && S_ISREG(ms.st_mode)) {
            auto head = head_of(master_host);
            if (!head)
                return fail("master file " + quoted(master) +
                            " cannot be read to tell whether it is a master file: --force writes over it");
            if (!begins_as_master(*head))
                return fail("master file " + quoted(master) + " is not a master file: --force writes over it");
        }
        RunRequest& r = plan.request;
        r.options = OPT_CREATE | (c.top_only ? 0 : OPT_SUBTREE) | (c.keep ? OPT_NO_UPDATE : 0);
        r.search_path = std::string(1, kTreeDrive) + ":\\";
        r.master_path = master_dos;
        r.threads = c.threads;
        // A file of patterns leaves out files and directories alike.
        std::vector<std::string> exclude = c.exclude, exclude_dir = c.exclude_dir;
        for (const std::string& file : c.exclude_from) {
            std::vector<std::string> read;
            if (!read_pattern_file(file, read, out.error)) return fail(out.error);
            exclude.insert(exclude.end(), read.begin(), read.end());
            exclude_dir.insert(exclude_dir.end(), read.begin(), read.end());
        }
        // In the order of the core's lists: I, E, X.
        const std::vector<std::string>* lists[] = {&c.include, &exclude, &exclude_dir};
        for (size_t l = 0; l < std::size(lists); ++l) {
            if (lists[l]->empty()) continue;
            r.options |= kPatternLists[l].option;
            for (const std::string& item : *lists[l]) r.lists[l].push_back(escape_name(item));
        }
        out.plan = std::move(plan);
        return out;
    }

    // The report.
    std::string output;
    std::optional<std::string> report_host;
    const bool report_stdout = c.report && names_stdout(*c.report);
    if (c.report && !report_stdout) {
        std::string name;
        s.report = *c.report;
        if (is_stream_target(*c.report)) {
            // A device or a pipe: written as a stream by the front end, on a
            // drive no directory stands for, so no file of a drive is it.
            Split place = split_file(*c.report);
            auto where = canonical(place.dir);
            if (!where || below_tree(*dir, *where))
                return fail("report " + quoted(*c.report) + " is a device or a pipe inside the directory compared");
            s.report_stream = *c.report;
            output =
                std::string(1, kReportDrive) + ":\\" + (host::fits_long_name(place.name) ? place.name : "(stream)");
        } else {
            auto report_dir = file_place("report", *c.report, name, out.error, s.os2_master);
            if (!report_dir) return fail(out.error);
            set_drive(plan.drives, kReportDrive, *report_dir);
            output = std::string(1, kReportDrive) + ":\\" + core_name(name, s.os2_master);
            report_host = *report_dir + "/" + name;
            s.report_host = *report_host;
            if (*report_host != master_host && !same_inode(*report_host, master_host))
                if (auto why = not_a_file_to_write("report", *c.report, *report_host, *dir, c.dir, true))
                    return fail(*why);
        }
        s.report_dos = output;
    } else if (c.report || (!c.quiet && !c.screen && !(c.json && names_stdout(*c.json)))) {
        output = kStdoutReport;
        s.report_to_stdout = true;
        s.report = "standard output";
    } else {
        // Nobody reads it: a working file, deleted at the end (or paged by the screen).
        plan.request.no_output = true;
    }
    if (report_stdout && c.json && names_stdout(*c.json))
        return fail("the report and --json cannot both go to standard output");

    // JSON Lines: written by the front end itself, so never inside the tree,
    // where the compare would list it and a removal could reach it.
    const bool json_stdout = c.json && names_stdout(*c.json);
    if (c.json) s.json = json_stdout ? "on standard output" : quoted(*c.json);
    if (c.json && !json_stdout && is_stream_target(*c.json)) {
        auto where = canonical(split_file(*c.json).dir);
        if (!where || below_tree(*dir, *where))
            return fail("--json file " + quoted(*c.json) + " is a device or a pipe inside the directory compared");
        plan.json = *c.json;
        plan.json_stream = true;
    } else if (c.json && !json_stdout) {
        std::string name;
        auto json_dir = file_place("--json file", *c.json, name, out.error);
        if (!json_dir) return fail(out.error);
        const std::string json_host = *json_dir + "/" + name;
        if (inside(*dir, json_host) || below_tree(*dir, *json_dir))
            return fail("--json file " + quoted(*c.json) + " lies inside the directory compared; write it elsewhere");
        if (json_host == master_host || same_inode(json_host, master_host))
            return fail("--json file " + quoted(*c.json) + " is the master file");
        if (report_host && (json_host == *report_host || same_inode(json_host, *report_host)))
            return fail("--json file " + quoted(*c.json) + " is the report");
        if (auto why = not_a_file_to_write("--json file", *c.json, json_host, *dir, c.dir, false)) return fail(*why);
        plan.json = json_host;
    } else if (c.json) {
        plan.json = "-";
    }

    // Room for the copy, and a little for the report's working file.
    std::string passed;
    bool no_room = false;
    auto fast = fast_dir(out.error, master_size + (1 << 20), passed, no_room);
    char fast_letter = kFastDrive;
    if (fast) {
        s.fast_dir = *fast;
        set_drive(plan.drives, kFastDrive, s.fast_dir, std::string(host::kRamDiskLabel));
        s.fast_dir_note = "working files in " + quoted(s.fast_dir) + (passed.empty() ? "" : " (" + passed + ")");
    } else if (no_room) {
        // No place has room for a copy: the master file is read where it is.
        fast_letter = kMasterDrive;
        s.fast_dir = *master_dir;
        s.fast_dir_note = "the master file is read in place, with no copy: " + passed;
    } else {
        return fail(out.error);
    }
    if (c.remove_extras) {
        s.dry_run = c.dry_run;
        s.force = c.force;
        if (c.dry_run)
            s.removal_limit = 0;
        else if (c.max_remove)
            s.removal_limit = *c.max_remove;
    }
    RunRequest& r = plan.request;
    r.options = compare_options(c);
    r.search_path = std::string(1, kTreeDrive) + ":\\";
    r.master_path = master_dos;
    r.output_path = output;
    r.fast_drive = fast_letter;
    r.threads = c.threads;
    out.plan = std::move(plan);
    return out;
}

namespace {
// Whether two paths are one file, by name or by identity.
bool one_file(const std::string& a, const std::string& b) { return a == b || same_inode(a, b); }
}  // namespace

Planned plan_diff(const Command& c, bool stderr_is_terminal) {
    Planned out;
    auto fail = [&](std::string why) {
        out.plan.reset();
        out.error = std::move(why);
        return out;
    };
    Plan plan;
    Settings& s = plan.settings;
    s.diff = true;
    s.checks = c.checks;
    s.quiet = c.quiet;
    s.progress = !c.quiet && stderr_is_terminal && c.progress.value_or(true);
    s.dir = ".";
    s.master = *c.master;
    s.new_master = *c.new_master;

    // The two files, each on a drive of its own, and their forms.
    struct Side {
        const std::string* typed;
        char drive;
        std::string dir, name, host;
        bool travo = true;
    } sides[2] = {{&s.master, kMasterDrive, {}, {}, {}}, {&s.new_master, kNewMasterDrive, {}, {}, {}}};
    for (Side& side : sides) {
        const std::string& typed = *side.typed;
        auto dir = file_place("master file", typed, side.name, out.error);
        if (!dir) return fail(out.error);
        side.dir = *dir;
        side.host = *dir + "/" + side.name;
        int fd = host::open_path(side.host, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return fail("master file " + quoted(typed) + ": " + std::strerror(errno));
        struct stat ms;
        const bool regular = fstat(fd, &ms) == 0 && S_ISREG(ms.st_mode);
        const std::optional<bool> travo_master = regular ? written_by_travo(fd) : std::optional<bool>(true);
        close(fd);
        if (!regular) return fail("master file " + quoted(typed) + " is not a regular file");
        if (!travo_master)
            return fail("master file " + quoted(typed) +
                        " is damaged: a master file of travo's that has lost its form line (//travo-form) right "
                        "after the header");
        side.travo = *travo_master;
        set_drive(plan.drives, side.drive, side.dir);
    }
    // One form's rules for both, or no pairing means anything: names of
    // one spelt as the other never spells them.
    if (sides[0].travo != sides[1].travo) {
        const Side& own = sides[0].travo ? sides[0] : sides[1];
        const Side& other = sides[0].travo ? sides[1] : sides[0];
        return fail("master files of two forms: " + quoted(*own.typed) + " is travo's, " + quoted(*other.typed) +
                    " a faithful build's (no form line); diff compares two files of one form");
    }
    s.os2_master = !sides[0].travo;
    for (const Side& side : sides)
        if (s.os2_master && !host::fits_long_name(side.name))
            return fail("master file " + quoted(*side.typed) + name_error(true));
    s.master_host = sides[0].host;
    s.new_master_host = sides[1].host;
    s.master_dos = std::string(1, kMasterDrive) + ":\\" + core_name(sides[0].name, s.os2_master);
    s.new_master_dos = std::string(1, kNewMasterDrive) + ":\\" + core_name(sides[1].name, s.os2_master);
    plan.start_dir = sides[0].dir;

    // The report, never over either master file.
    std::string output;
    std::optional<std::string> report_host;
    const bool report_stdout = c.report && names_stdout(*c.report);
    const bool json_stdout = c.json && names_stdout(*c.json);
    if (c.report && !report_stdout) {
        s.report = *c.report;
        if (is_stream_target(*c.report)) {
            Split place = split_file(*c.report);
            s.report_stream = *c.report;
            output =
                std::string(1, kReportDrive) + ":\\" + (host::fits_long_name(place.name) ? place.name : "(stream)");
        } else {
            std::string name;
            auto report_dir = file_place("report", *c.report, name, out.error, s.os2_master);
            if (!report_dir) return fail(out.error);
            set_drive(plan.drives, kReportDrive, *report_dir);
            output = std::string(1, kReportDrive) + ":\\" + core_name(name, s.os2_master);
            report_host = *report_dir + "/" + name;
            s.report_host = *report_host;
            for (const Side& side : sides)
                if (one_file(*report_host, side.host))
                    return fail("report " + quoted(*c.report) + " is the master file " + quoted(*side.typed));
        }
        s.report_dos = output;
    } else if (c.report || (!c.quiet && !json_stdout)) {
        output = kStdoutReport;
        s.report_to_stdout = true;
        s.report = "standard output";
    }
    if (report_stdout && json_stdout) return fail("the report and --json cannot both go to standard output");

    // JSON Lines, never over a master file or the report.
    if (c.json) s.json = json_stdout ? "on standard output" : quoted(*c.json);
    if (c.json && !json_stdout && is_stream_target(*c.json)) {
        plan.json = *c.json;
        plan.json_stream = true;
    } else if (c.json && !json_stdout) {
        std::string name;
        auto json_dir = file_place("--json file", *c.json, name, out.error);
        if (!json_dir) return fail(out.error);
        const std::string json_host = *json_dir + "/" + name;
        for (const Side& side : sides)
            if (one_file(json_host, side.host))
                return fail("--json file " + quoted(*c.json) + " is the master file " + quoted(*side.typed));
        if (report_host && one_file(json_host, *report_host))
            return fail("--json file " + quoted(*c.json) + " is the report");
        plan.json = json_host;
    } else if (c.json) {
        plan.json = "-";
    }

    DiffPlan diff;
    diff.old_master = s.master_dos;
    diff.new_master = s.new_master_dos;
    diff.output = output;
    diff.root = std::string(1, kTreeDrive) + ":\\";
    diff.options = 0;
    if (c.size) diff.options |= OPT_SIZE;
    if (c.date) diff.options |= OPT_DATE;
    if (c.time) diff.options |= OPT_TIME;
    if (c.mode || (c.checks & CHECK_TYPE)) diff.options |= OPT_MODE;
    if (!c.dots) diff.options |= OPT_NO_DOTS;
    if (c.no_dir_dates) diff.options |= OPT_EXCLUDE_DS;
    plan.diff = diff;
    out.plan = std::move(plan);
    return out;
}

}  // namespace travo::linux_cli
