#include "platform/host/break_signal.h"

#include <csignal>

namespace travo::host {

namespace {
volatile sig_atomic_t g_pending = 0;
// Read only outside the signal handler, by the delivery at a platform call.
BreakHandler g_handler;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void record_break(int sig) { g_pending = sig; }
}  // namespace

bool install_break_handler(BreakHandler handler) {
    struct sigaction sa {};
    sa.sa_handler = record_break;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocking read returns and the break is delivered
    for (int sig : kSignals)
        if (sigaction(sig, &sa, nullptr) != 0) return false;
    g_handler = handler;
    return true;
}

void ignore_breaks() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
    g_handler = BreakHandler();
    g_pending = 0;
}

bool break_pending() { return g_pending != 0 && static_cast<bool>(g_handler); }

void deliver_pending_break() {
    if (!break_pending()) return;
    int sig = g_pending;
    g_pending = 0;
    // A copy: the handler may drop itself (ignore_breaks) while it runs.
    const BreakHandler handler = g_handler;
    handler(sig);
}

BreakKeyIgnored::BreakKeyIgnored() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &saved_);
}

BreakKeyIgnored::~BreakKeyIgnored() { sigaction(SIGINT, &saved_, nullptr); }

}  // namespace travo::host
