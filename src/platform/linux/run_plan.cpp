#include "platform/linux/run_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/dos_names.h"
#include "platform/host/host_fs.h"
#include "platform/host/long_path.h"
#include "base/form_line.h"
#include "platform/linux/name_escape.h"
#include "platform/linux/pattern_file.h"

namespace travo::linux_cli {

namespace {
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Of any length: DIR, or the directory of the master file, may lie deeper
// than a path the system takes in one call.
std::optional<std::string> canonical(const std::string& path) { return host::canonical_dir(path); }

// A file's directory and name as typed: "a/b.mst" is "a" and "b.mst".
struct Split {
    std::string dir;
    std::string name;
};
// A bare "b.mst" gives "." as its directory, and "/b.mst" gives "/". A trailing slash leaves the
// name empty, which file_place() refuses.
Split split_file(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return {".", path};
    return {cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1)};
}

// A name of a file the core opens, as the core spells it: the OS/2 form's
// when the run reads a faithful build's master file.
bool fits_form(const std::string& name, bool os2_names) {
    return os2_names ? host::fits_long_name(name) : name.size() <= 255;
}
std::string name_error(bool os2_names) {
    return os2_names ? ": a name of more than 255 bytes, or with a control character or one of \\ : * ? \" < > |, "
                       "cannot be used"
                     : ": a name of more than 255 bytes cannot be used";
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

// The first of the host's RAM file system, the user's runtime directory and
// the temporary directory that this user can write in.
std::string fast_dir() {
    const char* candidates[] = {"/dev/shm", std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* dir : candidates) {
        // Skips variables that are not set and relative paths, whose meaning would depend on the
        // current directory.
        if (!dir || dir[0] != '/') continue;
        auto c = canonical(dir);
        struct stat st;
        // Creating files in a directory takes both write and search permission. If no candidate
        // passes, /tmp is returned all the same.
        if (c && stat(c->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(c->c_str(), W_OK | X_OK) == 0) return *c;
    }
    return "/tmp";
}

// Whether the master file open at fd names travo's own form on its form
// line; its first two lines are enough to tell.
bool written_by_travo(int fd) {
    char head[512];
    ssize_t n;
    do n = pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return true;  // nothing to tell: the core says what is wrong
    const std::string_view text(head, static_cast<size_t>(n));
    // Not a master file's header: no faithful build's file either.
    if (text[0] != '!') return true;
    return master_form_of(text).has_value();
}

// The slash after the prefix matters: /a/bc is not inside /a/b, but /a/b/c is. The root needs its
// own case, as its prefix already ends in the slash.
bool inside(const std::string& dir, const std::string& path) {
    return dir == "/" || path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                                         path[dir.size()] == '/');
}

bool same_inode(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return host::stat_path(a, sa) == 0 && host::stat_path(b, sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// W and B are set when their option is off, the other letters when it is on. Size, date and time
// with dots on and no screen give /SDTB.
std::string compare_letters(const Command& c) {
    std::string o = "/";
    if (c.size) o += 'S';
    if (c.date) o += 'D';
    if (c.time) o += 'T';
    if (c.mode) o += 'A';
    if (!c.dots) o += 'W';
    if (!c.screen) o += 'B';
    if (c.no_dir_dates) o += 'E';
    if (c.remove_extras) o += 'R';
    return o;
}

// The table is indexed from A, so drive C is entry 2; the letter has to be a capital.
void set_drive(host::DriveTable& table, char letter, const std::string& dir, std::optional<std::string> label = {}) {
    table[letter - 'A'] = host::Drive{dir, std::move(label)};
}
}  // namespace

// "src/" gives "src", and "." in /srv/proj gives "proj". A link keeps the name typed for it, not
// its target's.
std::string tree_name(const std::string& typed, const std::string& canonical) {
    std::string t = typed;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    std::string last = split_file(t).name;
    if (last.empty() || last == "." || last == ".." || t == "/") last = split_file(canonical).name;
    return canonical == "/" ? std::string() : last;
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
    if (host::stat_path(c.dir, st) != 0)
        return fail("directory " + quoted(c.dir) + ": " + std::strerror(errno));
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
    if (!s.create) {
        int fd = host::open_path(master_host, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return fail("master file " + quoted(master) + ": " + std::strerror(errno));
        struct stat ms;
        bool regular = fstat(fd, &ms) == 0 && S_ISREG(ms.st_mode);
        s.os2_master = regular && !written_by_travo(fd);
        close(fd);
        if (!regular) return fail("master file " + quoted(master) + " is not a regular file");
        if (s.os2_master && !host::fits_long_name(master_name))
            return fail("master file " + quoted(master) + name_error(true));
    }
    set_drive(plan.drives, kMasterDrive, *master_dir);
    const std::string master_dos = std::string(1, kMasterDrive) + ":\\" + core_name(master_name, s.os2_master);

    if (s.create) {
        std::string o = c.top_only ? "/M" : "/MX";
        if (c.keep) o += 'N';
        plan.core_args = {o, std::string(1, kTreeDrive) + ":\\", master_dos};
        // A file of patterns leaves out files and directories alike.
        std::vector<std::string> exclude = c.exclude, exclude_dir = c.exclude_dir;
        for (const std::string& file : c.exclude_from) {
            std::vector<std::string> read;
            if (!read_pattern_file(file, read, out.error)) return fail(out.error);
            exclude.insert(exclude.end(), read.begin(), read.end());
            exclude_dir.insert(exclude_dir.end(), read.begin(), read.end());
        }
        const std::pair<const char*, const std::vector<std::string>*> lists[] = {
            {"/I", &c.include}, {"/E", &exclude}, {"/X", &exclude_dir}};
        for (auto& [sw, items] : lists) {
            if (items->empty()) continue;
            plan.core_args.push_back(sw);
            for (const std::string& item : *items) plan.core_args.push_back(escape_name(item));
        }
        out.plan = std::move(plan);
        return out;
    }

    // The report.
    std::string output;
    std::optional<std::string> report_host;
    if (c.report && *c.report != "-") {
        std::string name;
        auto report_dir = file_place("report", *c.report, name, out.error, s.os2_master);
        if (!report_dir) return fail(out.error);
        set_drive(plan.drives, kReportDrive, *report_dir);
        output = std::string(1, kReportDrive) + ":\\" + core_name(name, s.os2_master);
        report_host = *report_dir + "/" + name;
        s.report = *c.report;
    } else if (c.report || (!c.quiet && !c.screen && !(c.json && *c.json == "-"))) {
        output = kStdoutReport;
        s.report_to_stdout = true;
        s.report = "standard output";
    } else {
        // Nobody reads it: a working file, deleted at the end (or paged by the screen).
        output = "/N";
    }

    // JSON Lines: written by the front end itself, so never inside the tree,
    // where the compare would list it and a removal could reach it.
    if (c.json) s.json = *c.json == "-" ? "on standard output" : quoted(*c.json);
    if (c.json && *c.json != "-") {
        std::string name;
        auto json_dir = file_place("--json file", *c.json, name, out.error);
        if (!json_dir) return fail(out.error);
        const std::string json_host = *json_dir + "/" + name;
        if (inside(*dir, json_host))
            return fail("--json file " + quoted(*c.json) + " lies inside the directory compared; write it elsewhere");
        if (json_host == master_host || same_inode(json_host, master_host))
            return fail("--json file " + quoted(*c.json) + " is the master file");
        if (report_host && (json_host == *report_host || same_inode(json_host, *report_host)))
            return fail("--json file " + quoted(*c.json) + " is the report");
        plan.json = json_host;
    } else if (c.json) {
        plan.json = "-";
    }

    s.fast_dir = fast_dir();
    set_drive(plan.drives, kFastDrive, s.fast_dir, std::string(host::kRamDiskLabel));
    if (c.remove_extras) {
        s.dry_run = c.dry_run;
        s.force = c.force;
        if (c.dry_run)
            s.removal_limit = 0;
        else if (c.max_remove)
            s.removal_limit = *c.max_remove;
    }
    plan.core_args = {compare_letters(c), std::string(1, kTreeDrive) + ":\\", master_dos, output,
                      std::string(1, kFastDrive)};
    out.plan = std::move(plan);
    return out;
}

}  // namespace travo::linux_cli
