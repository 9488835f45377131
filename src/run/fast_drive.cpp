#include "run/fast_drive.h"
#include "platform/platform.h"

#include "console/fatal.h"
#include "console/status_screen.h"
#include "run/paths.h"

namespace travo {

namespace {
int number_of(const RunAsked& asked, char letter) { return letter - 'A' + asked.traits().drive_base; }

// A reserved name in the fast drive's root, where the working file goes.
std::string temp_name_on_fast_drive(Platform& platform, const RunAsked& asked) {
    Files& files = platform.files();
    std::string root = std::string(1, asked.fast_drive) + ":\\";
    std::optional<std::string> name;
    if (files.change_dir(root)) name = files.unique_name();
    if (!name || name->size() >= asked.traits().temp_name_size) throw failed(Message::UnableToOpenTemp);
    return *name;
}
}  // namespace

char choose_fast_drive(Platform& platform, const RunAsked& asked, char letter) {
    Files& files = platform.files();
    if (letter) {
        std::string root = std::string(1, letter) + ":\\";
        if (letter < 'A' || letter > 'Z' || !files.change_dir(root)) throw failed(Message::InvalidFastDrive);
        files.select_drive(number_of(asked, letter));
        return letter;
    }
    for (char d = 'D'; d <= 'Z'; ++d) {
        if (!files.select_drive(number_of(asked, d))) continue;
        auto label = files.volume_label();
        if (label && label->find(kFastDriveLabel) != std::string::npos) return d;
    }
    files.select_drive(number_of(asked, 'C'));
    return 'C';
}

void open_master(Platform& platform, const RunAsked& asked, RunHeld& held) {
    Files& files = platform.files();
    auto probe = files.open_text(asked.master_path, OpenMode::Read);
    if (!probe) throw failed(Message::UnableToOpenMaster);
    const int64_t length = probe->length();
    probe.reset();
    if (asked.master_path[0] == asked.fast_drive) {
        held.work_master_path = asked.master_path;
        return;
    }
    held.temp_master_name = temp_name_on_fast_drive(platform, asked);
    held.work_master_path = std::string(1, asked.fast_drive) + ":\\" + held.temp_master_name;
    // Each form copies its own way; what an interpreter prints lands in the
    // master file's slot, which is shown again after.
    show_msg(platform, held, SLOT_MASTER, "");
    files.copy_file(asked.master_path, held.work_master_path);
    show_msg(platform, held, SLOT_MASTER, std::string(30, ' '));
    show_path(platform, held, SLOT_MASTER, asked.master_path);
    // A copy that could not be carried out leaves the reserved name empty or
    // cut short, which would read as a damaged or a shorter master file.
    if (length >= 0) {
        auto copy = files.open_text(held.work_master_path, OpenMode::Read);
        if (!copy || copy->length() != length) throw failed(Message::UnableToOpenTemp);
    }
}

void name_temp_output(Platform& platform, RunAsked& asked, RunHeld& held) {
    // Named a working file only once the name is reserved: a failure before
    // must not delete "/N" taken as a path.
    held.temp_output_name = temp_name_on_fast_drive(platform, asked);
    asked.output_path = std::string(1, asked.fast_drive) + ":\\" + held.temp_output_name;
    asked.options |= OPT_NO_OUTPUT;
}

}  // namespace travo
