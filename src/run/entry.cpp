#include "run/entry.h"
#include "platform/platform.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>

#include "base/pattern_lists.h"
#include "base/shade.h"
#include "console/fatal.h"
#include "console/help.h"
#include "console/status_screen.h"
#include "platform/ascii.h"

namespace travo {


void init_run_state(RunState& rs) {
    Platform& p = *rs.platform;
    rs.asked.form = &p.traits();
    for (const PatternList& l : kPatternLists) {
        PatternNode** head = &(rs.asked.*l.head);
        *head = static_cast<PatternNode*>(rs.held.arena.allocate(sizeof(PatternNode)));
        check_alloc(*head);
        new (*head) PatternNode{};
    }
    p.files().check_names_with(&name_is_carriable);
    p.files().shade_names_with(&shade_form);
    rs.asked.start_drive = p.files().current_drive();
    rs.asked.start_dir = p.files().current_dir();
    rs.asked.fast_drive = 0;
    rs.asked.options = 0;
    rs.counts.items = rs.counts.matches = rs.counts.miscompares = rs.counts.missing = rs.counts.extras = 0;
    rs.counts.exit_status = 0;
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

void start_box(RunState& rs, Platform& platform) {
    draw_status_box(*rs.platform, rs.asked, rs.held);
    // Every run that draws the box takes the break, so every break cleans up.
    if (!platform.process().install_break(BreakHandler::bound<RunState, on_interrupt>(rs)))
        throw failed(Message::SignalHandler);
}

void run(RunState& rs, Platform& platform, std::vector<std::string> args) {
    init_run_state(rs);
    if (!args.empty() && args[0] == "?") {
        // A break at the page's key wait ends the run, as at every other
        // key wait; where it cannot be taken the break ends the process.
        platform.process().install_break(BreakHandler::bound<RunState, on_help_break>(rs));
        show_help(*rs.platform, rs.asked);
        return;
    }
    // The host's own conventions, only as the one argument: anything more is
    // a command line of the program's own.
    if (args.size() == 1 && args[0] == "--help") {
        print_help(*rs.platform, rs.asked);
        return;
    }
    if (args.size() == 1 && args[0] == "--version") {
        platform.process().write_stdout(std::string(rs.traits().program) + " " + kVersion + "\n");
        return;
    }
    start_box(rs, platform);
    run_request(rs, read_command_line(*rs.platform, rs.asked, std::move(args)));
}

// The run's one boundary, where every run ends: the body returns when the
// run is done, or throws the end of a run that failed, and every allocation
// that throws, a string's or a container's growth anywhere in the run, the
// argument vector's included, ends here as an allocation that failed. What
// the run holds open is closed here at every end (close_run), once the body
// has returned or unwound and nothing of it reads or writes any longer.
template <class Body>
int guarded(RunState& rs, Platform& platform, Body body) {
    rs.platform = &platform;
    rs.asked.form = &platform.traits();
    static Reserve reserve;
    RunEnd end = failed(Message::NoMemory);
    try {
        // Without room for the way out a run could not end in order once
        // memory ran out: it ends before it makes anything.
        if (reserve.take()) {
            body();
            close_run(*rs.platform, rs.asked, rs.held);
            end = RunEnd{rs.counts.exit_status, std::nullopt};
        }
    } catch (RunEnd& thrown) {
        end = std::move(thrown);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {}
    reserve.release();
    // A break while a failed run ends (the handler ignores any further one)
    // ends it again, as a break.
    while (end.failure) {
        try {
            end_failed_run(*rs.platform, rs.asked, rs.held, *end.failure);
            break;
        } catch (RunEnd& thrown) {
            end = std::move(thrown);
        }
    }
    return end.status;
}
}  // namespace

int travo_main(RunState& rs, Platform& platform, std::vector<std::string> args) {
    return guarded(rs, platform, [&] { run(rs, platform, std::move(args)); });
}

int travo_run(RunState& rs, Platform& platform, const RunRequest& request) {
    return guarded(rs, platform, [&] {
        init_run_state(rs);
        start_box(rs, platform);
        run_request(rs, request);
    });
}

int travo_diff(RunState& rs, Platform& platform, const DiffPlan& plan) {
    return guarded(rs, platform, [&] {
        init_run_state(rs);
        start_box(rs, platform);
        run_diff(rs, plan);
        restore_screen(*rs.platform, rs.asked, rs.held);
    });
}

int run_program(Platform& platform, int argc, char** argv) {
    static RunState rs;
    return guarded(rs, platform, [&] {
        run(rs, platform, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
    });
}

int run_guarded(RunState& rs, Platform& platform, const std::function<void()>& body) {
    return guarded(rs, platform, body);
}

}  // namespace travo
