#include "run/entry.h"
#include "platform/platform.h"

#include <array>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "console/help.h"
#include "console/status_screen.h"
#include "run/create_master.h"
#include "base/ascii.h"
#include "base/shade.h"
#include "base/pattern_lists.h"
#include "console/fatal.h"

namespace travo {

const char* yes_no(OptionFlags flag) { return flag ? "YES" : "NO "; }

namespace {
// A positional argument in upper case, refused when longer than its field:
// a cut path would name something else. A form whose host keeps names equal
// but for case apart takes the path as typed, its drive letter in upper case:
// in upper case the path could name the other one of two such names.
std::string positional(RunState& rs, const std::vector<std::string>& args, size_t position) {
    if (position > args.size()) return std::string();
    std::string text = args[position - 1];
    if (!rs.traits().paths_as_typed)
        make_upper(text);
    else if (text.size() >= 2 && text[1] == ':')
        text[0] = upper_char(text[0]);
    if (text.size() > rs.traits().path_limit) fatal(rs, "ERROR - Argument too long.");
    return text;
}
bool holds_letter(const std::string& text) {
    for (char ch : text)
        if (upper_char(ch) >= 'A' && upper_char(ch) <= 'Z') return true;
    return false;
}
}  // namespace

void init_run_state(RunState& rs) {
    Platform& p = *rs.platform;
    rs.form = &p.traits();
    for (const PatternList& l : kPatternLists) {
        PatternNode** head = &(rs.*l.head);
        *head = static_cast<PatternNode*>(rs.arena.allocate(sizeof(PatternNode)));
        check_alloc(rs, *head);
        new (*head) PatternNode{};
    }
    p.files().check_names_with(&name_is_carriable);
    rs.start_drive = p.files().current_drive();
    rs.start_dir = p.files().current_dir();
    rs.fast_drive = 0;
    rs.options = 0;
    rs.items = rs.matches = rs.miscompares = rs.missing = rs.extras = 0;
    rs.exit_status = 0;
}

size_t read_option_argument(RunState& rs, std::vector<std::string>& args) {
    if (!args.empty() && args[0][0] == '/') {
        // A host path typed here would be read as option letters, R among
        // them ("/var", "/srv/data"), or M ("/tmp", "/home"). One that
        // exists, asked before the case changes, tells it apart from the
        // letters as they are written ("/SDTA", "/S/D/T"), which name none.
        // A text without a letter ("/", "//") holds no option to misread:
        // it is refused as holding none.
        if (holds_letter(args[0]) && rs.platform->files().names_host_path(args[0]))
            fatal(rs, "ERROR - Option argument is a Linux path.");
        make_upper(args[0]);
        parse_options(rs, args[0]);
        return 2;
    }
    show_compare_labels(rs);
    rs.options = OPT_COMPARE_DEFAULTS;
    show_msg(rs, SLOT_MODE, "Compare size date time mode");
    return 1;
}

void read_paths(RunState& rs, const std::vector<std::string>& args, size_t first) {
    rs.search_path = positional(rs, args, first);
    rs.master_path = positional(rs, args, first + 1);
}

void read_compare_arguments(RunState& rs, const std::vector<std::string>& args, size_t first) {
    rs.output_path = positional(rs, args, first + 2);
    if (first + 3 <= args.size() && !args[first + 2].empty()) rs.fast_drive = args[first + 2][0];
}

namespace {
// Enough for the way out of a run whose memory ran out: the message, the
// screen restored, the working files deleted. Held in blocks small enough
// for the allocator to hand out from its heap, so that once freed they serve
// the small allocations of the way out at once; taken with malloc, which
// fails without an exception.
class Reserve {
public:
    bool take() {
        release();
        for (void*& block : blocks_)
            if (!(block = std::malloc(kBlock))) {
                release();
                return false;
            }
        return true;
    }
    void release() {
        for (void*& block : blocks_) {
            std::free(block);
            block = nullptr;
        }
    }

private:
    static constexpr size_t kBlock = 32 << 10;
    std::array<void*, 8> blocks_{};
};

[[noreturn]] void run(RunState& rs, Platform& platform, std::vector<std::string> args) {
    init_run_state(rs);
    if (!args.empty() && args[0] == "?") {
        // A break at the page's key wait ends the run, as at every other
        // key wait; where it cannot be taken the break ends the process.
        platform.process().install_break(BreakHandler::bound<RunState, on_help_break>(rs));
        show_help(rs);
        end_run(platform, rs.exit_status);
    }
    // The host's own conventions, only as the one argument: anything more is
    // a command line of the program's own.
    if (args.size() == 1 && args[0] == "--help") {
        print_help(rs);
        end_run(platform, rs.exit_status);
    }
    if (args.size() == 1 && args[0] == "--version") {
        platform.process().write_stdout(std::string(rs.traits().program) + " " + kVersion + "\n");
        end_run(platform, rs.exit_status);
    }
    draw_status_box(rs);
    // Every run that draws the box takes the break, so every break cleans up.
    if (!platform.process().install_break(BreakHandler::bound<RunState, on_interrupt>(rs)))
        fatal(rs, "ERROR - Unable to set signal handler.");
    size_t first = read_option_argument(rs, args);
    read_paths(rs, args, first);
    if (rs.options & OPT_CREATE) {
        collect_lists(rs, args);
        create_master(rs);
    }
    read_compare_arguments(rs, args, first);
    run_compare(rs);
    end_run(platform, rs.exit_status);
}
}  // namespace

namespace {
// The run's one boundary: every allocation that throws, a string's or a
// container's growth anywhere in the run, the argument vector's included,
// ends here as an allocation that failed.
template <class Body>
[[noreturn]] void guarded(RunState& rs, Platform& platform, Body body) {
    rs.platform = &platform;
    rs.form = &platform.traits();
    static Reserve reserve;
    try {
        // Without room for the way out a run could not end in order once
        // memory ran out: it ends before it makes anything.
        if (reserve.take()) body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    reserve.release();
    fatal_cleanup(rs, kNoMemory);
}
}  // namespace

void travo_main(RunState& rs, Platform& platform, std::vector<std::string> args) {
    guarded(rs, platform, [&] { run(rs, platform, std::move(args)); });
}

void run_program(Platform& platform, int argc, char** argv) {
    static RunState rs;
    guarded(rs, platform, [&] {
        run(rs, platform, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
    });
}

}  // namespace travo
