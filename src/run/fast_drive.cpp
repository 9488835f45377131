#include "run/fast_drive.h"
#include "platform/platform.h"

#include "console/fatal.h"
#include "console/status_screen.h"
#include "run/paths.h"

namespace travo {

namespace {
int number_of(const RunState& rs, char letter) { return letter - 'A' + rs.traits().drive_base; }

// A reserved name in the fast drive's root, where the working file goes.
std::string temp_name_on_fast_drive(RunState& rs) {
    Files& files = rs.platform->files();
    std::string root = std::string(1, rs.asked.fast_drive) + ":\\";
    std::optional<std::string> name;
    if (files.change_dir(root)) name = files.unique_name();
    if (!name || name->size() >= rs.traits().temp_name_size) throw failed(Message::UnableToOpenTemp);
    return *name;
}
}  // namespace

char choose_fast_drive(RunState& rs, char letter) {
    Files& files = rs.platform->files();
    if (letter) {
        std::string root = std::string(1, letter) + ":\\";
        if (letter < 'A' || letter > 'Z' || !files.change_dir(root)) throw failed(Message::InvalidFastDrive);
        files.select_drive(number_of(rs, letter));
        return letter;
    }
    for (char d = 'D'; d <= 'Z'; ++d) {
        if (!files.select_drive(number_of(rs, d))) continue;
        auto label = files.volume_label();
        if (label && label->find(kFastDriveLabel) != std::string::npos) return d;
    }
    files.select_drive(number_of(rs, 'C'));
    return 'C';
}

void open_master(RunState& rs) {
    Files& files = rs.platform->files();
    auto probe = files.open_text(rs.asked.master_path, OpenMode::Read);
    if (!probe) throw failed(Message::UnableToOpenMaster);
    const int64_t length = probe->length();
    probe.reset();
    if (rs.asked.master_path[0] == rs.asked.fast_drive) {
        rs.held.work_master_path = rs.asked.master_path;
        return;
    }
    rs.held.temp_master_name = temp_name_on_fast_drive(rs);
    rs.held.work_master_path = std::string(1, rs.asked.fast_drive) + ":\\" + rs.held.temp_master_name;
    // Each form copies its own way; what an interpreter prints lands in the
    // master file's slot, which is shown again after.
    show_msg(*rs.platform, rs.held, SLOT_MASTER, "");
    files.copy_file(rs.asked.master_path, rs.held.work_master_path);
    show_msg(*rs.platform, rs.held, SLOT_MASTER, std::string(30, ' '));
    show_path(*rs.platform, rs.held, SLOT_MASTER, rs.asked.master_path);
    // A copy that could not be carried out leaves the reserved name empty or
    // cut short, which would read as a damaged or a shorter master file.
    if (length >= 0) {
        auto copy = files.open_text(rs.held.work_master_path, OpenMode::Read);
        if (!copy || copy->length() != length) throw failed(Message::UnableToOpenTemp);
    }
}

void name_temp_output(RunState& rs) {
    // Named a working file only once the name is reserved: a failure before
    // must not delete "/N" taken as a path.
    rs.held.temp_output_name = temp_name_on_fast_drive(rs);
    rs.asked.output_path = std::string(1, rs.asked.fast_drive) + ":\\" + rs.held.temp_output_name;
    rs.asked.options |= OPT_NO_OUTPUT;
}

}  // namespace travo
