#include "base/origin_line.h"
#include "base/text_format.h"
#include "compare/compare.h"
#include "compare/report.h"
#include "platform/platform.h"

namespace travo {

namespace {
// Whether the tree compared is the one the master file was made from: at
// the path recorded, or the same root directory moved elsewhere. The same
// directory is the same device, inode and birth time: a directory made
// after the recorded one was removed may get its inode number, never its
// birth. Where no birth time is recorded, only the path tells.
bool is_recorded_tree(Platform& platform, const RunAsked& asked, const MasterFacts& master) {
    const MasterOrigin& o = master.origin;
    const std::optional<TreeOrigin> now = platform.files().tree_origin(asked.search_path);
    if (!now) return false;
    if (now->path == o.path) return true;
    return o.birth_known && now->birth_known && now->device == o.device && now->inode == o.inode &&
           now->birth_sec == o.birth_sec && now->birth_nsec == o.birth_nsec;
}

void refuse(RunState& rs, RemovalRefusal why, const std::string& told) {
    Process& p = rs.platform->process();
    write_refusal(rs, why);
    p.tell_outcome(p.removal_option_text() + " removed nothing: " + told +
                   "; to remove the extras all the same, run again with " + p.removal_force_text());
}
}  // namespace

bool removal_allowed(RunState& rs) {
    Process& p = rs.platform->process();
    if (p.removal_forced()) return true;
    if (p.records_origin() && rs.held.master.origin.present &&
        !is_recorded_tree(*rs.platform, rs.asked, rs.held.master)) {
        refuse(rs, RemovalRefusal::OtherTree,
               "the master file was made from " + escape_path(rs.held.master.origin.path) + ", not from this tree");
        return false;
    }
    // A master file of another tree matches next to nothing here, and every
    // entry of this tree would be extra.
    const Count found = rs.counts.matches + rs.counts.miscompares;
    if (found == 0 || found < rs.counts.missing) {
        refuse(rs, RemovalRefusal::TooLittle,
               found + rs.counts.missing == 0
                   ? std::string("the master file records no entry")
                   : format_text("only %ld of the %ld entries the master file records are in this tree", found,
                                 found + rs.counts.missing));
        return false;
    }
    return true;
}

}  // namespace travo
