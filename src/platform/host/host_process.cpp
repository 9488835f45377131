#include "platform/host/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/host/break_signal.h"
#include "platform/host/interpreter.h"
#include "platform/host/long_path.h"

namespace travo::host {

namespace {
bool write_all(int fd, std::string_view text) { return write_fully(fd, text.data(), text.size()); }

// Standard output may be a pipe nobody reads: a break ends the write there,
// and is delivered once the write has given up.
// Standard output through a break: the break signals are let in only while
// the write waits for room, so one that comes between the look at the flag
// and the wait still ends the wait; each write is at most what a pipe takes
// at once once it has room, so none blocks past it.
bool write_out(std::string_view text) {
    const char* data = text.data();
    size_t size = text.size();
    sigset_t breaks, open;
    sigemptyset(&breaks);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breaks, sig);
    pthread_sigmask(SIG_BLOCK, &breaks, &open);
    bool ok = true;
    while (size > 0) {
        if (break_pending()) {
            ok = false;
            break;
        }
        pollfd room{1, POLLOUT, 0};
        if (ppoll(&room, 1, nullptr, &open) < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        ssize_t w = ::write(1, data, std::min(size, static_cast<size_t>(PIPE_BUF)));
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            ok = false;
            break;
        }
        data += w;
        size -= static_cast<size_t>(w);
    }
    pthread_sigmask(SIG_SETMASK, &open, nullptr);
    return ok;
}

// A write beyond the file-size limit or into a closed pipe fails like any
// other write, and the run ends by its own rules instead of by the signal.
void ignore_write_signals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
    sigaction(SIGXFSZ, &sa, nullptr);
}
}  // namespace

HostProcess::HostProcess(HostFs& fs, HostConsole& console, const FormTraits& traits)
    : fs_(fs), console_(console), traits_(traits) {
    ignore_write_signals();
}

std::optional<long> HostProcess::removal_limit() {
    const char* text = std::getenv("TRAVO_MAX_REMOVE");
    // Set but empty, as from a variable left unset in a script, is a guard
    // asked for without its count: not the same as no guard.
    if (!text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < 0 || !std::isdigit(static_cast<unsigned char>(*text))) {
        // A guard the user asked for but mistyped guards the most.
        tell_stderr(std::string("TRAVO_MAX_REMOVE=") + text + " is not a count: option R removes nothing");
        return 0;
    }
    return n;
}

bool HostProcess::removal_forced() { return overwrite_forced(); }

bool HostProcess::overwrite_forced() {
    // Only the one value: a variable set to anything else forces nothing.
    const char* text = std::getenv("TRAVO_FORCE");
    return text && std::string_view(text) == "1";
}

UtcTime HostProcess::utc_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return UtcTime{static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec)};
}

void HostProcess::tell_user(std::string_view line) { tell_note(Note{{std::string(line)}}); }

void HostProcess::tell_user_about(std::string_view name, std::string_view rest) {
    tell_note(Note{name_piece(std::string(name)), {std::string(rest)}});
}

void HostProcess::tell_note(Note note) {
    if (quiet_) return;
    // Below the status box once the screen is put back, not inside it.
    if (console_.on_terminal())
        tell_at_exit(std::move(note));
    else
        tell_stderr(note);
}

std::vector<std::string> HostProcess::unchecked_lines(long count) {
    if (quiet_) return {};
    // Two lines, each within the 80 columns of the shell's line.
    return {count == 1 ? "1 name not checked:" : std::to_string(count) + " names not checked:",
            count == 1 ? "this build cannot hold it or the master file cannot carry it"
                       : "this build cannot hold them or the master file cannot carry them"};
}

void HostProcess::tell_stderr(const Note& note) { write_all(2, note_lines(program_name_, note)); }

void HostProcess::tell_at_exit(Note note) { exit_lines_.push_back(std::move(note)); }

void HostProcess::run_command(const std::string& command) {
    Terminal* shown = console_.shown_terminal();
    if (shown) shown->update(console_.screen(), true);
    bool program_ran = false;
    Interpreter interp{fs_,
                       [this](std::string_view t) { console_.screen().write(t); },
                       [shown](std::string_view t) {
                           bool ok = write_out(t);
                           if (shown && !t.empty() && isatty(1)) shown->mark_unknown(t.back() == '\n');
                           return ok;
                       },
                       [&] { program_ran = true; },
                       std::getenv("PAGER"),
                       [this](std::string_view t) { tell_stderr(std::string(t)); },
                       [] { return foreground_terminal(1); }};
    interp.run(command);
    if (program_ran && shown)
        shown->mark_unknown();
    else
        console_.changed();
}

bool HostProcess::install_break(BreakHandler handler) { return install_break_handler(handler); }

void HostProcess::ignore_break() { ignore_breaks(); }

void HostProcess::with_breaks_held(const std::function<void()>& start) {
    // A new thread takes the mask of the one that starts it.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        start();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::tm HostProcess::local_now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void HostProcess::write_stdout(std::string_view text) {
    Terminal* terminal = console_.opened_terminal();
    if (terminal) terminal->update(console_.screen(), true);
    write_out(text);
    if (terminal && !text.empty() && isatty(1)) terminal->mark_unknown(text.back() == '\n');
}

std::string HostProcess::platform_help() {
    const std::string program = traits_.program;
    // The second page ends with an empty line: this one needs none before it.
    return "    On this host (Linux) :\n"
           "    Drives      : TRAVO_DRIVES='C=/srv/data;D=/srv/masters;R=/dev/shm|" +
           std::string(kRamDiskLabel) +
           "'\n"
           "                  each letter a directory, | and a volume label optional;\n"
           "                  default C=/ and, on a RAM file system, R=/dev/shm\n"
           "                  now : " +
           drive_table_text(fs_.resolver().drives()) +
           "\n"
           "    Paths       : DOS paths only, quoted for the shell : 'C:\\SRC' 'D:\\SRC.MST'\n"
           "                  patterns too, or the shell expands them : /E '*.TMP'\n"
           "                  /home/me/src is C:\\home\\me\\src where C is / ; a Linux\n"
           "                  path in place of the options is refused\n"
           "    Exit status : 0 no changes, 1 failure or break, 2 changes found,\n"
           "                  3 master file written, 4 master file kept (N)\n"
           "    Manual page : man " +
           program +
           "\n"
           "\n";
}

void HostProcess::report_failure(const Failure& failure) {
    const std::string line(faithful_text(failure.message));
    // On a terminal the status box shows it until the screen is put back;
    // the line then stays below it, where the shell's prompt does not cover it.
    if (Terminal* shown = console_.shown_terminal(); shown && shown->present())
        tell_at_exit(line);
    else
        tell_stderr(line);
}

int HostProcess::end_process(int status) {
    // No worker outlives the run.
    fs_.lister().stop_read_ahead();
    if (Terminal* terminal = console_.opened_terminal()) terminal->finish(console_.screen());
    if (const char* file = std::getenv("TRAVO_SCREEN"); file && *file) {
        int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            write_all(fd, console_.screen().dump());
            ::close(fd);
        }
    }
    for (const Note& note : exit_lines_) tell_stderr(note);
    // A working file reserved by this run never outlives it; that the net
    // was needed is a fault worth telling.
    for (const std::string& dos : fs_.reservations().remove_leftover_reservations())
        tell_stderr(Note{{"working file "}, name_piece(dos), {" was left behind; removed at exit"}});
    if (const long unchecked = unchecked_names(); unchecked > 0)
        for (const std::string& line : unchecked_lines(unchecked)) tell_stderr(line);
    std::fflush(stdout);
    return status;
}

}  // namespace travo::host
