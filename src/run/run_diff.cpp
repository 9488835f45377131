#include <algorithm>
#include <new>

#include "base/pattern_lists.h"
#include "compare/compare.h"
#include "compare/diff_masters.h"
#include "compare/report.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "master/read_master.h"
#include "platform/platform.h"

namespace travo {

namespace {
// A report nobody reads: written nowhere, and never a working file.
class Nowhere : public ByteChannel {
public:
    long read(char*, size_t) override { return -1; }
    bool write(const char*, size_t) override { return true; }
    int64_t length() override { return 0; }
    bool close() override { return true; }
};

// What a master file's header says of what it records, and its lists.
struct Kind {
    OptionFlags options = 0;  // OPT_SUBTREE and the lists it has
    std::string lists;        // their items, one a line
};

std::string list_text(const PatternNode* head) {
    std::string text;
    for (const PatternNode* n = head->next; n; n = n->next) text.append(n->text).push_back('\n');
    return text;
}

// Reads side w's file up to its first listing. The earlier file's lists are
// the run's, as a compare's master file's are; the later's are read aside.
Kind open_side(Platform& platform, RunAsked& asked, RunHeld& held, DiffSides& sides, DiffSides::Which w,
               const std::string& path) {
    sides.name(w, path);
    held.master_fp = platform.files().open_text(path, OpenMode::Read);
    if (!held.master_fp) throw failed(Message::UnableToOpenMaster);
    held.master.size = held.master_fp->length();
    const OptionFlags given = asked.options & ~(OPT_SUBTREE | OPT_ANY_LIST);
    asked.options = given;
    read_master_header(asked, held);
    read_master_form(platform, asked, held);
    Kind kind;
    kind.options = asked.options & (OPT_SUBTREE | OPT_ANY_LIST);
    for (const PatternList& l : kPatternLists) {
        if (!(asked.options & l.option)) continue;
        PatternNode* head = asked.*l.head;
        if (w == DiffSides::New) {
            head = static_cast<PatternNode*>(held.arena.allocate(sizeof(PatternNode)));
            check_alloc(head);
            new (head) PatternNode{};
        }
        read_pattern_list(asked, held, head, l.letter);
        kind.lists += std::string(1, l.letter) + "\n" + list_text(head);
    }
    read_master_origin(asked, held);
    if (w == DiffSides::New) asked.options = given;
    return kind;
}

void close_report(RunHeld& held) {
    if (!held.output_fp->close()) throw failed(Message::UnableToWriteOutput);
    held.output_fp.reset();
}
}  // namespace

void run_diff(RunState& rs, const DiffPlan& plan) {
    rs.asked.options = (plan.options & (OPT_ANY_PROPERTY | OPT_NO_DOTS | OPT_EXCLUDE_DS | OPT_VERBOSE)) | OPT_BATCH;
    rs.asked.search_path = plan.root;
    rs.asked.output_path = plan.output;
    show_message(*rs.platform, rs.held, SLOT_STATUS, "Reading the master files...");
    DiffSides sides(rs.asked, rs.held);
    const Kind before = open_side(*rs.platform, rs.asked, rs.held, sides, DiffSides::Old, plan.old_master);
    const DigestKind old_digest = rs.held.master.digest;
    const int64_t old_step = rs.held.master.time_step_ns;
    rs.held.master.digest = DigestKind::None;
    rs.held.master.time_step_ns = 1;
    const Kind after = open_side(*rs.platform, rs.asked, rs.held, sides, DiffSides::New, plan.new_master);
    // Contents compare only where both files took the same digest; times
    // at the coarser of the two file systems' steps.
    rs.asked.prop_checks = rs.platform->process().property_checks();
    if (old_digest == DigestKind::None || old_digest != rs.held.master.digest) rs.asked.prop_checks &= ~CHECK_CONTENT;
    rs.held.master.time_step_ns = std::max(old_step, rs.held.master.time_step_ns);
    // The earlier file decides what a compare would walk; a later one of
    // another depth holds what cannot be paired, or lacks it.
    if ((before.options & OPT_SUBTREE) != (after.options & OPT_SUBTREE)) throw failed(Message::DiffOfDepths);
    rs.asked.options |= before.options;
    if (before.lists != after.lists)
        rs.platform->process().tell_user(
            "the master files were made with different patterns: what one left out and the other recorded is "
            "reported missing or extra");
    if (plan.output.empty())
        rs.held.output_fp = std::make_unique<TextStream>(std::make_unique<Nowhere>(), OpenMode::Write);
    else
        rs.held.output_fp = rs.platform->files().open_text(plan.output, OpenMode::Write);
    if (!rs.held.output_fp) throw failed(Message::UnableToOpenOutput);
    show_message(*rs.platform, rs.held, SLOT_STATUS, "Comparing the master files...");
    write_report_header(*rs.platform, rs.asked, rs.held,
                        "Master file : " + plan.old_master + "\nLater master file : " + plan.new_master +
                            "\nOutput file : " + plan.output + "\n");
    diff_listings(rs, sides);
    write_summary(rs);
    tell_unchecked(*rs.platform, rs.counts);
    close_report(rs.held);
    rs.counts.exit_status = rs.counts.items == rs.counts.matches ? 0 : 2;
    show_message(*rs.platform, rs.held, rs.counts.exit_status ? SLOT_ALERT : SLOT_STATUS,
                 rs.counts.exit_status ? "Compare completed, changes found." : "Compare completed, no changes found.");
}

}  // namespace travo
