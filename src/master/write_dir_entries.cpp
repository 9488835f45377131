#include "base/master_format.h"
#include "base/origin_line.h"
#include "base/shade.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "master/write_master.h"
#include "platform/ascii.h"
#include "tree/listing.h"

namespace travo {

namespace {
void check_written(RunState& rs) {
    if (rs.held.master_fp->failed()) throw failed(Message::UnableToCreateMaster);
}

// The entry's own properties on its line, before the line end; a digest
// asked for and not had is told, and the create ends incomplete.
void append_entry_props(RunState& rs, const std::string& dir, const FindEntry& e, std::string& line) {
    line.pop_back();
    append_props(line, e.props, e.link);
    line += '\n';
    const DigestState state = e.props.digest_state;
    if (state != DigestState::Changed && state != DigestState::Unreadable) return;
    ++rs.counts.undigested;
    std::string name = e.name;
    shade_to_blanks(name);
    rs.platform->process().tell_outcome_about(
        dir + name, state == DigestState::Changed ? ": no digest: it changed while it was read; recorded without one"
                                                  : ": no digest: it could not be read; recorded without one");
}
}  // namespace

void write_dir_entries(RunState& rs, const std::string& dir) {
    show_path(*rs.platform, rs.held, SLOT_DIR, dir);
    auto search = rs.platform->files().find_first(dir + "*.*", kListingMask);
    // An unread directory recorded as empty would make its content extra to
    // the next compare: the create fails, and the old master file stays;
    // where the platform records it, its listing is marked left out instead.
    if (search->failed()) {
        Process& process = rs.platform->process();
        if (equal_fold(dir, rs.asked.search_path) || !process.records_unreadable_dirs())
            throw failed(Failure(Message::UnableToReadDir, dir));
        ++rs.counts.unreadable;
        process.tell_dir_left_out(dir);
        rs.held.master_fp->write(std::string(kUnreadKeyword) + "\n" + end_marker_line(dir));
        check_written(rs);
        return;
    }
    std::string line;
    for (FindEntry e; search->next(e);) {
        Listed entry = take_entry(*rs.platform, rs.asked, rs.held, dir, e);
        if (!entry.taken) continue;
        shade_entry_name(e);
        line.clear();
        append_entry_line(line, e.name, e.size, date_number(e.date), time_number(e.time), e.attrib);
        if (e.props.known) append_entry_props(rs, dir, e, line);
        rs.held.master_fp->write(line);
        check_written(rs);
        show_count(*rs.platform, rs.held, SLOT_ITEMS, ++rs.counts.items);
        if (!entry.descend) continue;
        write_dir_entries(rs, entry.child_dir);
        show_path(*rs.platform, rs.held, SLOT_DIR, dir);
    }
    rs.held.master_fp->write(end_marker_line(dir));
    check_written(rs);
    if (equal_fold(dir, rs.asked.search_path)) {
        // Only a file whole on disk, in the master file's place, is ready.
        if (!rs.held.master_fp->close()) throw failed(Message::UnableToCreateMaster);
        rs.held.master_fp.reset();
        if (!rs.platform->files().replace_file(rs.held.new_master_path, rs.asked.master_path))
            throw failed(Message::UnableToCreateMaster);
        rs.held.new_master_path.clear();
        // The create has succeeded once the new file has the master file's
        // name; all that is left is to end. A break that came while it was
        // put in place (its last sync) is dropped: the user sees the truth,
        // the master file ready and the status of success, not an abort over
        // a file that is there. The run ends at once all the same.
        rs.platform->process().ignore_break();
        show_message(*rs.platform, rs.held, SLOT_STATUS, "Master file ready.");
    }
}

}  // namespace travo
