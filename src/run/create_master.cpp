#include "run/create_master.h"

#include "base/form_line.h"
#include "base/master_format.h"
#include "base/origin_line.h"
#include "base/pattern_lists.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "master/write_master.h"
#include "platform/platform.h"
#include "run/paths.h"

namespace travo {

namespace {
// Whether the file at the master file's path may be written over without
// asking: a master file. One that cannot be read is not known to be one.
bool holds_master(Files& files, const std::string& path) {
    auto probe = files.open_text(path, OpenMode::Read);
    if (!probe) return false;
    std::string head;
    for (int c; head.size() < kKindProbe && (c = probe->get()) >= 0;) head += static_cast<char>(c);
    return begins_as_master(head);
}

std::string header_line(OptionFlags o) {
    std::string h = (o & OPT_SUBTREE) ? "!SUBTREE" : "!NOTREE";
    for (const PatternList& l : kPatternLists)
        if (o & l.option) h += std::string{'.', l.letter};
    return h + "!\n";
}

// Where the tree is: a compare that would remove extras from another tree
// is told by it. The system's own readers skip the line as a comment.
void write_origin_line(Platform& platform, const RunAsked& asked, RunHeld& held, const UtcTime& started) {
    const std::optional<TreeOrigin> tree = platform.files().tree_origin(asked.search_path);
    if (!tree) throw failed(Message::InvalidSearchPath);
    MasterOrigin o;
    o.present = true;
    o.path = tree->path;
    o.device = tree->device;
    o.inode = tree->inode;
    o.made_sec = started.sec;
    o.made_nsec = started.nsec;
    o.birth_known = tree->birth_known;
    o.birth_sec = tree->birth_sec;
    o.birth_nsec = tree->birth_nsec;
    const std::string line = origin_line(o);
    // A line its own compare could not read back would make the master file
    // useless: such a tree is refused before anything is recorded.
    if (line.size() > kOriginLineMost) throw failed(Message::PathTooLong);
    held.master_fp->write(line);
    // Times of a file system that keeps them coarser compare at its step.
    if (tree->time_step_ns > 1)
        held.master_fp->write(std::string(kTimeStepKeyword) + " " + std::to_string(tree->time_step_ns) + "\n");
    if (const DigestKind digest = platform.process().digest_asked(); digest != DigestKind::None)
        held.master_fp->write(std::string(kDigestKeyword) + " " + digest_name(digest) + "\n");
}
}  // namespace

void create_master(RunState& rs) {
    Files& files = rs.platform->files();
    Process& process = rs.platform->process();
    // Before the walk: an entry changed while it runs is later than this.
    const UtcTime started = process.records_origin() ? process.utc_now() : UtcTime{};
    show_msg(*rs.platform, rs.held, SLOT_INCLUDE, yes_no(rs.asked.options & OPT_INCLUDE));
    show_msg(*rs.platform, rs.held, SLOT_EXCLUDE, yes_no(rs.asked.options & (OPT_EXCLUDE | OPT_EXCLUDE_DIRS)));
    resolve_paths(*rs.platform, rs.asked, rs.held);
    // N asks whether the file is there, not whether it can be read: one that
    // cannot be read is not overwritten either.
    if ((rs.asked.options & OPT_NO_UPDATE) && files.file_exists(rs.asked.master_path)) {
        show_message(*rs.platform, rs.held, SLOT_STATUS, "Master file already exists.");
        rs.counts.exit_status = 4;
    } else {
        // Written beside the old master file, which stays as it is until the
        // new one is whole (write_dir_entries puts it in place). Reserved
        // only where a file may be put: never in place of a link.
        if (auto fresh = files.reserve_replacement(rs.asked.master_path)) {
            rs.held.new_master_path = *fresh;
            // A file of the user's own under that name is not taken for an
            // old master file: a mistyped path would lose it.
            Process& process = rs.platform->process();
            if (files.file_exists(rs.asked.master_path) && !process.overwrite_forced() &&
                !holds_master(files, rs.asked.master_path)) {
                process.tell_user(rs.asked.master_path + " is not a master file: " + process.overwrite_force_text() +
                                  " writes over it");
                throw failed(Message::UnableToCreateMaster);
            }
            rs.held.master_fp = files.open_text(rs.held.new_master_path, OpenMode::Write);
        }
        if (!rs.held.master_fp) throw failed(Message::UnableToCreateMaster);
        show_message(*rs.platform, rs.held, SLOT_STATUS, "Creating/updating master file...");
        rs.held.master_fp->write(header_line(rs.asked.options));
        if (const char* form = rs.traits().master_form) rs.held.master_fp->write(form_line(form));
        if (rs.asked.options & OPT_ANY_LIST) write_pattern_lines(rs.asked, *rs.held.master_fp);
        if (process.records_origin()) write_origin_line(*rs.platform, rs.asked, rs.held, started);
        write_dir_entries(rs, rs.asked.search_path);
        rs.counts.exit_status = 3;
    }
    restore_screen(*rs.platform, rs.asked, rs.held);
}

}  // namespace travo
