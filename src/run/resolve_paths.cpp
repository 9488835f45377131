#include "console/fatal.h"
#include "console/status_screen.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "run/fast_drive.h"
#include "run/paths.h"

namespace travo {

namespace {
// A name joined to the start directory: no second backslash after a root.
// A start directory the build could not name stands above the working
// directory: a file named there would be another file than the user meant.
std::string join_start(RunState& rs, const std::string& name) {
    if (!rs.platform->files().start_dir_is_working_dir()) throw failed(Message::InvalidStartDir);
    return rs.asked.start_dir.size() == 3 ? rs.asked.start_dir + name : rs.asked.start_dir + "\\" + name;
}

// The last component of a path, trailing backslashes ignored.
std::string last_component(const std::string& path) {
    size_t end = path.find_last_not_of('\\');
    if (end == std::string::npos) return std::string();
    size_t start = path.find_last_of('\\', end);
    start = start == std::string::npos ? 0 : start + 1;
    return path.substr(start, end + 1 - start);
}

// A completed path that outgrew its field would be cut on a real system.
void check_length(RunState& rs, const std::string& path) {
    if (path.size() > rs.traits().path_limit) throw failed(Message::PathTooLong);
}
}  // namespace

void fix_drive_root(std::string& path) {
    if (path.size() >= 2 && path[1] == ':' && (path.size() == 2 || path[2] != '\\')) path.insert(2, 1, '\\');
}

bool is_absolute(const std::string& path) { return path.find(":\\") != std::string::npos; }

char start_drive_letter(const RunState& rs) {
    return static_cast<char>('A' + rs.asked.start_drive - rs.traits().drive_base);
}

void resolve_paths(RunState& rs) {
    fix_drive_root(rs.asked.search_path);
    fix_drive_root(rs.asked.master_path);
    if (is_absolute(rs.asked.search_path)) {
        if (rs.asked.master_path.empty()) throw failed(Message::NoMasterSpecified);
    } else {
        if (rs.asked.search_path.empty()) {
            rs.asked.master_path = join_start(rs, std::string(1, start_drive_letter(rs)) + "DRIVE.MST");
        } else if (rs.asked.master_path.empty()) {
            std::string component = last_component(rs.asked.search_path);
            // Backslashes alone name nothing to call the master file after.
            if (component.empty()) throw failed(Message::NoMasterSpecified);
            rs.asked.master_path = join_start(rs, component + ".MST");
        }
        rs.asked.search_path = std::string(1, start_drive_letter(rs)) + ":\\" + rs.asked.search_path;
    }
    if (!is_absolute(rs.asked.master_path)) rs.asked.master_path = join_start(rs, rs.asked.master_path);
    if (rs.asked.search_path.back() != '\\') rs.asked.search_path += '\\';
    check_length(rs, rs.asked.search_path);
    check_length(rs, rs.asked.master_path);
    show_path(*rs.platform, rs.held, SLOT_DIR, rs.asked.search_path);
    show_path(*rs.platform, rs.held, SLOT_MASTER, rs.asked.master_path);
    std::string test = rs.asked.search_path;
    if (!(test.size() >= 2 && test[test.size() - 2] == ':')) test.pop_back();
    if (!rs.platform->files().change_dir(test)) throw failed(Message::InvalidSearchPath);
}

void name_output_file(RunState& rs, bool no_output) {
    fix_drive_root(rs.asked.output_path);
    if (no_output) {
        name_temp_output(rs);
        return;
    }
    if (rs.asked.output_path.empty()) {
        rs.asked.output_path = join_start(rs, "TRAVO.OUT");
    } else if (!is_absolute(rs.asked.output_path)) {
        rs.asked.output_path = join_start(rs, rs.asked.output_path);
    }
    check_length(rs, rs.asked.output_path);
    show_msg(*rs.platform, rs.held, SLOT_OUTPUT, rs.asked.output_path);
    // Opening the report empties it: by any name or link it must not be the
    // master file or the working copy being read. A "/N" name is a file
    // reserved new, so that case never reaches here.
    Files& files = rs.platform->files();
    if (files.same_file(rs.asked.output_path, rs.asked.master_path) ||
        files.same_file(rs.asked.output_path, rs.held.work_master_path))
        throw failed(Message::OutputIsMaster);
}

}  // namespace travo
