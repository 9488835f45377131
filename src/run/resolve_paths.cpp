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
std::string join_start(Platform& platform, const RunAsked& asked, const std::string& name) {
    if (!platform.files().start_dir_is_working_dir()) throw failed(Message::InvalidStartDir);
    return asked.start_dir.size() == 3 ? asked.start_dir + name : asked.start_dir + "\\" + name;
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
void check_length(const RunAsked& asked, const std::string& path) {
    if (path.size() > asked.traits().path_limit) throw failed(Message::PathTooLong);
}
}  // namespace

void fix_drive_root(std::string& path) {
    if (path.size() >= 2 && path[1] == ':' && (path.size() == 2 || path[2] != '\\')) path.insert(2, 1, '\\');
}

bool is_absolute(const std::string& path) { return path.find(":\\") != std::string::npos; }

char start_drive_letter(const RunAsked& asked) {
    return static_cast<char>('A' + asked.start_drive - asked.traits().drive_base);
}

void resolve_paths(Platform& platform, RunAsked& asked, RunHeld& held) {
    fix_drive_root(asked.search_path);
    fix_drive_root(asked.master_path);
    if (is_absolute(asked.search_path)) {
        if (asked.master_path.empty()) throw failed(Message::NoMasterSpecified);
    } else {
        if (asked.search_path.empty()) {
            asked.master_path = join_start(platform, asked, std::string(1, start_drive_letter(asked)) + "DRIVE.MST");
        } else if (asked.master_path.empty()) {
            std::string component = last_component(asked.search_path);
            // Backslashes alone name nothing to call the master file after.
            if (component.empty()) throw failed(Message::NoMasterSpecified);
            asked.master_path = join_start(platform, asked, component + ".MST");
        }
        asked.search_path = std::string(1, start_drive_letter(asked)) + ":\\" + asked.search_path;
    }
    if (!is_absolute(asked.master_path)) asked.master_path = join_start(platform, asked, asked.master_path);
    if (asked.search_path.back() != '\\') asked.search_path += '\\';
    check_length(asked, asked.search_path);
    check_length(asked, asked.master_path);
    show_path(platform, held, SLOT_DIR, asked.search_path);
    show_path(platform, held, SLOT_MASTER, asked.master_path);
    std::string test = asked.search_path;
    if (!(test.size() >= 2 && test[test.size() - 2] == ':')) test.pop_back();
    if (!platform.files().change_dir(test)) throw failed(Message::InvalidSearchPath);
}

void name_output_file(Platform& platform, RunAsked& asked, RunHeld& held, bool no_output) {
    fix_drive_root(asked.output_path);
    if (no_output) {
        name_temp_output(platform, asked, held);
        return;
    }
    if (asked.output_path.empty()) {
        asked.output_path = join_start(platform, asked, "TRAVO.OUT");
    } else if (!is_absolute(asked.output_path)) {
        asked.output_path = join_start(platform, asked, asked.output_path);
    }
    check_length(asked, asked.output_path);
    show_msg(platform, held, SLOT_OUTPUT, asked.output_path);
    // Opening the report empties it: by any name or link it must not be the
    // master file or the working copy being read. A "/N" name is a file
    // reserved new, so that case never reaches here.
    Files& files = platform.files();
    if (files.same_file(asked.output_path, asked.master_path) ||
        files.same_file(asked.output_path, held.work_master_path))
        throw failed(Message::OutputIsMaster);
}

}  // namespace travo
