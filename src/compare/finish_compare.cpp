#include "base/shade.h"
#include "base/text_format.h"
#include "compare/compare.h"
#include "compare/report.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "platform/ascii.h"
#include "tree/listing.h"

#include <optional>

namespace travo {

namespace {
constexpr int64_t kPagedUpTo = 10240;

void close_report(RunHeld& held) {
    if (!held.output_fp->close()) throw failed(Message::UnableToWriteOutput);
    held.output_fp.reset();
}
}  // namespace

void tell_unchecked(Platform& platform, const RunCounts& counts) {
    Process& p = platform.process();
    if (counts.unreadable > 0)
        p.tell_outcome(
            format_text("%ld director%s could not be read: what the master file records there is reported "
                        "missing, and nothing there was checked",
                        counts.unreadable, counts.unreadable == 1 ? "y" : "ies"));
    const int h = common_time_shift(counts.time_shift);
    if (h == 0) return;
    const int n = h < 0 ? -h : h;
    p.tell_user(
        format_text("every time that differs is %d hour%s %s than the master file's: it was likely written "
                    "under another time zone (UTC offset %+d hour%s from this one)",
                    n, n == 1 ? "" : "s", h > 0 ? "later" : "earlier", -h, n == 1 ? "" : "s"));
}

namespace {

// The keep rule is wider than "a rule left it out": a master file copied,
// edited or touched since also keeps what came before its new time, and
// the report's "Kept" lines alone do not say so where nobody reads them.
void tell_kept_as_older(Platform& platform, const RunAsked& asked, const RunHeld& held) {
    const Count kept = kept_as_older(asked, held.tree_root);
    if (kept == 0) return;
    Process& p = platform.process();
    p.tell_user(p.removal_option_text() + format_text(" kept %ld extra%s older than the master file, so not new",
                                                      static_cast<long>(kept), kept == 1 ? "" : "s"));
}

// Whether the user's limit lets the removal of `would` entries go ahead.
bool within_limit(RunState& rs, std::optional<long> limit, Count would) {
    if (!limit || *limit == 0 || would <= *limit) return true;
    write_refusal(rs, RemovalRefusal::Cap, *limit);
    Process& p = rs.platform->process();
    p.tell_outcome(p.removal_option_text() + format_text(" removed nothing: %ld extras would go, more than %s", would,
                                                         p.removal_limit_text(*limit).c_str()));
    return false;
}
}  // namespace

void finish_compare(RunState& rs) {
    if ((rs.asked.options & OPT_REMOVE) && rs.counts.extras != 0 && rs.held.tree_root) {
        const std::optional<long> limit = rs.platform->process().removal_limit();
        if (!rs.held.master.whole) {
            // A master file cut short would delete everything recorded after the cut.
            write_refusal(rs, RemovalRefusal::MasterCut);
        } else if (removal_allowed(rs)) {
            // What was there, unchanged, when the master file was written
            // was left out of it by a rule, not added since.
            std::optional<UtcTime> made;
            if (rs.held.master.origin.present)
                made = UtcTime{rs.held.master.origin.made_sec, rs.held.master.origin.made_nsec};
            rs.platform->files().keep_entries_older_than(rs.asked.master_path, made);
            const Count would = decide_removals(*rs.platform, rs.asked, rs.held, rs.held.tree_root);
            if (within_limit(rs, limit, would)) {
                const bool dry_run = limit && *limit == 0;
                show_message(
                    *rs.platform, rs.held, SLOT_NOTICE,
                    dry_run ? "Listing extra files and directories..." : "Removing extra files and directories...");
                write_removals_start(rs.asked, rs.held);
                // What the report holds so far is in the file before anything goes.
                if (!rs.held.output_fp->sync()) throw failed(Message::UnableToWriteOutput);
                remove_extras(*rs.platform, rs.asked, rs.held, rs.held.tree_root, dry_run);
                tell_kept_as_older(*rs.platform, rs.asked, rs.held);
                if (dry_run)
                    rs.platform->process().tell_user(rs.platform->process().removal_limit_text(0) +
                                                     ": nothing removed; the report lists what would go");
            }
        }
    }
    write_summary(rs);
    tell_unchecked(*rs.platform, rs.counts);
    close_master(rs.held);
    if (rs.counts.items == rs.counts.matches) {
        show_message(*rs.platform, rs.held, SLOT_STATUS, "Compare completed, no changes found.");
        close_report(rs.held);
        rs.counts.exit_status = 0;
    } else {
        rs.counts.exit_status = 2;
        if (rs.asked.options & OPT_BATCH) {
            show_message(*rs.platform, rs.held, SLOT_ALERT, "Compare completed, changes found.");
            close_report(rs.held);
        } else {
            show_message(*rs.platform, rs.held, SLOT_ALERT, "Compare completed, hit a key for changes. ");
            rs.platform->console().read_key();
            view_output(*rs.platform, rs.asked, rs.held);
        }
    }
}

void view_output(Platform& p, const RunAsked& asked, RunHeld& held) {
    p.console().set_window(1, 1, 80, 25);
    p.console().set_color(held.saved_attr);
    p.console().clear_screen();
    std::string command = "TYPE " + command_operand(asked.output_path);
    // Measured on the open file: what the stream still holds is not counted.
    int64_t length = held.output_fp->length();
    if (length <= kPagedUpTo) command += " | MORE";
    close_report(held);
    p.process().run_command(command);
}

}  // namespace travo
