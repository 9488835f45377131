#include "platform/host/host_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "platform/ascii.h"
#include "platform/host/break_signal.h"
#include "platform/host/dos_names.h"
#include "platform/host/interpreter.h"
#include "platform/host/long_path.h"
#include "platform/host/read_ahead.h"

namespace travo::host {

namespace {
class ListedSearch : public DirSearch {
public:
    ListedSearch(std::vector<FindEntry> entries, bool failed) : entries_(std::move(entries)), failed_(failed) {}
    bool failed() const override { return failed_; }
    bool next(FindEntry& entry) override {
        if (at_ >= entries_.size()) return false;
        entry = std::move(entries_[at_++]);
        return true;
    }

private:
    std::vector<FindEntry> entries_;
    size_t at_ = 0;
    bool failed_;
};

// A listing handed to the core record by record, each filled into the
// walk's own so that its name keeps its room; what the mask or the pattern
// leaves out is passed over as the walk goes.
class BlockSearch : public DirSearch {
public:
    BlockSearch(Listing listing, std::string pattern, unsigned mask, bool failed, bool upper_case)
        : listing_(std::move(listing)),
          pattern_(std::move(pattern)),
          left_out_(static_cast<uint16_t>(ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY) & ~mask),
          failed_(failed),
          upper_case_(upper_case) {}
    bool failed() const override { return failed_; }
    bool next(FindEntry& entry) override {
        while (at_ < listing_.entries.size()) {
            const ListedEntry& e = listing_.entries[at_++];
            if (e.attrib & left_out_) continue;
            // The pattern sees the name as the form shows it.
            listing_.fill(e, entry);
            if (upper_case_) make_upper(entry.name);
            if (find_pattern_match(pattern_, entry.name)) return true;
        }
        return false;
    }

private:
    Listing listing_;
    size_t at_ = 0;
    std::string pattern_;
    uint16_t left_out_;
    bool failed_;
    bool upper_case_;
};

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

std::string program_name_of(const char* argv0) {
    std::string name = argv0 ? argv0 : "";
    size_t cut = name.find_last_of('/');
    if (cut != std::string::npos) name.erase(0, cut + 1);
    return name.empty() ? "travo" : name;
}

bool room_to_start() {
    // At least as much as the runtime's emergency room, from the heap as it
    // is; volatile, so that the compiler keeps the allocation.
    void* volatile room = std::malloc(96 << 10);
    const bool had = room != nullptr;
    std::free(room);
    return had;
}

int no_memory_to_start(const char* program) {
    // No allocation on this way: stderr is unbuffered.
    const std::string_view text = faithful_text(Message::NoMemory);
    std::fprintf(stderr, "%s: %.*s\n", program, static_cast<int>(text.size()), text.data());
    return 1;
}

std::optional<HostFs> start_host_fs(std::string& error) {
    auto table = parse_drive_table(std::getenv("TRAVO_DRIVES"), posix_dir_probe(), error);
    if (!table) return std::nullopt;
    return HostFs(std::move(*table), host_cwd());
}

HostPlatform::HostPlatform(HostFs fs, const FormTraits& traits, NameRule rule)
    : Platform(traits, &files_gate_, &console_gate_, &process_gate_),
      fs_(std::move(fs)),
      traits_(traits),
      console_(traits),
      files_gate_(*this),
      console_gate_(console_),
      process_gate_(*this) {
    ignore_write_signals();
    fs_.set_name_rule(rule);
    if (fs_.start_dir_cut() > 0)
        tell_stderr(Note{{"the working directory holds a name this build cannot hold; the start directory is "},
                         name_piece(fs_.current_dir())});
}

HostPlatform::~HostPlatform() = default;

void HostPlatform::read_ahead(std::optional<int> threads) {
    if (int workers = read_ahead_threads(threads); workers > 1) fs_.start_read_ahead(workers, traits_.path_limit);
}

Listing HostPlatform::listing_for(const std::string& pattern, std::string& name_pattern, bool& failed) {
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    name_pattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    Listing listing;
    failed = !fs_.list(dir, listing);
    if (failed) listing.entries.clear();  // a directory that cannot be read lists nothing
    return listing;
}

std::unique_ptr<DirSearch> HostPlatform::search_of(std::vector<FindEntry> entries, bool failed) {
    return std::make_unique<ListedSearch>(std::move(entries), failed);
}

std::unique_ptr<DirSearch> HostPlatform::search_matching(Listing listing, const std::string& name_pattern,
                                                         unsigned mask, bool failed, bool upper_case) {
    return std::make_unique<BlockSearch>(std::move(listing), name_pattern, mask, failed, upper_case);
}

int HostPlatform::reserve(const std::string& path) { return fs_.create_exclusive(path); }

std::optional<std::string> HostPlatform::unique_name() {
    return unique_name_in("");
}

std::optional<std::string> HostPlatform::reserve_replacement(const std::string& path) {
    if (!fs_.replaceable(path)) return std::nullopt;
    // Beside the file, so that putting it in place is a rename in one directory.
    std::string dir = path.substr(0, last_component_at(path));
    auto name = unique_name_in(dir);
    if (!name) return std::nullopt;
    return dir + *name;
}

bool HostPlatform::replace_file(const std::string& fresh, const std::string& path) {
    return fs_.replace(fresh, path) == 0;
}

int HostPlatform::current_drive() {
    return fs_.current_drive() + traits_.drive_base;
}

bool HostPlatform::select_drive(int drive) {
    return fs_.select_drive(drive - traits_.drive_base);
}

bool HostPlatform::change_dir(const std::string& path) {
    return fs_.change_dir(path);
}

bool HostPlatform::same_file(const std::string& a, const std::string& b) {
    return fs_.same_file(a, b);
}

bool HostPlatform::file_exists(const std::string& path) {
    return fs_.resolve(path).status == Lookup::Found;
}

bool HostPlatform::delete_file(const std::string& path) {
    return fs_.delete_file(path) == 0;
}

bool HostPlatform::remove_dir(const std::string& path) {
    return fs_.remove_dir(path) == 0;
}

bool HostPlatform::same_bytes(const std::string& a, const std::string& b) {
    return fs_.same_bytes(a, b);
}

bool HostPlatform::is_standard_stream(const std::string& path) {
    const Resolved r = fs_.resolve(path);
    struct stat entry;
    if (r.status != Lookup::Found || host::stat_path(r.host, entry, false) != 0 || !S_ISREG(entry.st_mode)) return false;
    for (int fd : {1, 2}) {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_dev == entry.st_dev && st.st_ino == entry.st_ino) return true;
    }
    return false;
}

uint64_t HostPlatform::file_id(const std::string& path) {
    return fs_.file_id(path);
}

std::optional<TreeOrigin> HostPlatform::tree_origin(const std::string& search_path) {
    return fs_.tree_origin(search_path);
}

Removal HostPlatform::delete_file_beneath(const std::string& root, const std::string& relative,
                                          const ListedFile& seen) {
    Refused why;
    const Removal r = fs_.delete_file_beneath(root, relative, &seen, &why);
    tell_refusal(root + relative, why);
    return r;
}

Removal HostPlatform::remove_dir_beneath(const std::string& root, const std::string& relative) {
    Refused why;
    const Removal r = fs_.remove_dir_beneath(root, relative, &why);
    tell_refusal(root + relative, why);
    return r;
}

Removal HostPlatform::removal_verdict(const std::string& root, const std::string& relative, bool directory,
                                      const ListedFile& seen) {
    Refused why;
    const Removal r = fs_.removal_verdict(root, relative, directory, &seen, &why);
    tell_refusal(root + relative, why);
    return r;
}

void HostPlatform::tell_refusal(const std::string& path, const Refused& why) {
    // The report says only that it could not; the user is told why here.
    if (why.why != Refusal::None) tell_outcome_about(path, " not removed: " + refusal_text(why));
}

bool HostPlatform::keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) {
    std::optional<timespec> t;
    if (made) t = timespec{static_cast<time_t>(made->sec), static_cast<long>(made->nsec)};
    return fs_.keep_entries_older_than(path, t);
}

std::optional<long> HostPlatform::removal_limit() {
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

bool HostPlatform::removal_forced() { return overwrite_forced(); }

bool HostPlatform::overwrite_forced() {
    // Only the one value: a variable set to anything else forces nothing.
    const char* text = std::getenv("TRAVO_FORCE");
    return text && std::string_view(text) == "1";
}

UtcTime HostPlatform::utc_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return UtcTime{static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec)};
}

void HostPlatform::tell_user(std::string_view line) { tell_note(Note{{std::string(line)}}); }

void HostPlatform::tell_user_about(std::string_view name, std::string_view rest) {
    tell_note(Note{name_piece(std::string(name)), {std::string(rest)}});
}

void HostPlatform::tell_note(Note note) {
    if (quiet_) return;
    // Below the status box once the screen is put back, not inside it.
    if (console_.on_terminal())
        tell_at_exit(std::move(note));
    else
        tell_stderr(note);
}

std::vector<std::string> HostPlatform::unchecked_lines(long count) {
    if (quiet_) return {};
    // Two lines, each within the 80 columns of the shell's line.
    return {count == 1 ? "1 name not checked:" : std::to_string(count) + " names not checked:",
            count == 1 ? "this build cannot hold it or the master file cannot carry it"
                       : "this build cannot hold them or the master file cannot carry them"};
}

bool HostPlatform::hidden_by_case_twin(const std::string& path) {
    return fs_.hidden_by_case_twin(path);
}

void HostPlatform::tell_stderr(const Note& note) { write_all(2, note_lines(program_name_, note)); }

void HostPlatform::tell_at_exit(Note note) { exit_lines_.push_back(std::move(note)); }

bool HostPlatform::start_dir_is_working_dir() {
    if (fs_.start_dir_cut() > 0) return false;  // told at the start
    if (fs_.holds_working_dir()) return true;
    if (!told_no_start_dir_) {
        Note note{{"the working directory "}, name_piece(fs_.working_dir()), {" is on no drive of the drive table ("}};
        for (NotePiece& piece : list_pieces(drive_table_text(fs_.drives()), ';')) note.push_back(std::move(piece));
        note.push_back({"): name the master and output files with their drive, such as D:\\M.MST"});
        tell_at_exit(std::move(note));
    }
    told_no_start_dir_ = true;
    return false;
}

bool HostPlatform::names_host_path(const std::string& text) {
    struct stat st;
    // A component that cannot be searched still says the path is there.
    if (lstat(text.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)) return false;
    char canonical[PATH_MAX];
    std::optional<std::string> dos = fs_.dos_path_of(realpath(text.c_str(), canonical) ? canonical : text);
    Note note{name_piece(text), {" is a Linux path, not an option argument: a path is written C:\\..., each drive "
                                 "letter a directory of the drive table ("}};
    for (NotePiece& piece : list_pieces(drive_table_text(fs_.drives()), ';')) note.push_back(std::move(piece));
    note.push_back({"); "});
    if (dos) {
        note.push_back({"this one is "});
        note.push_back(name_piece(*dos));
    } else {
        note.push_back({"no drive holds this one"});
    }
    tell_at_exit(std::move(note));
    return true;
}

void HostPlatform::run_command(const std::string& command) {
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

std::unique_ptr<TextStream> HostPlatform::open_text(const std::string& path, OpenMode mode) {
    auto channel = fs_.open(path, mode);
    if (!channel) return nullptr;
    return std::make_unique<TextStream>(std::move(channel), mode);
}

bool HostPlatform::install_break(BreakHandler handler) { return install_break_handler(handler); }

void HostPlatform::ignore_break() { ignore_breaks(); }

void HostPlatform::with_breaks_held(const std::function<void()>& start) {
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

std::tm HostPlatform::local_now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void HostPlatform::write_stdout(std::string_view text) {
    Terminal* terminal = console_.opened_terminal();
    if (terminal) terminal->update(console_.screen(), true);
    write_out(text);
    if (terminal && !text.empty() && isatty(1)) terminal->mark_unknown(text.back() == '\n');
}

std::string HostPlatform::platform_help() {
    const std::string program = traits_.program;
    // The second page ends with an empty line: this one needs none before it.
    return "    On this host (Linux) :\n"
           "    Drives      : TRAVO_DRIVES='C=/srv/data;D=/srv/masters;R=/dev/shm|" + std::string(kRamDiskLabel) + "'\n"
           "                  each letter a directory, | and a volume label optional;\n"
           "                  default C=/ and, on a RAM file system, R=/dev/shm\n"
           "                  now : " + drive_table_text(fs_.drives()) + "\n"
           "    Paths       : DOS paths only, quoted for the shell : 'C:\\SRC' 'D:\\SRC.MST'\n"
           "                  patterns too, or the shell expands them : /E '*.TMP'\n"
           "                  /home/me/src is C:\\home\\me\\src where C is / ; a Linux\n"
           "                  path in place of the options is refused\n"
           "    Exit status : 0 no changes, 1 failure or break, 2 changes found,\n"
           "                  3 master file written, 4 master file kept (N)\n"
           "    Manual page : man " + program + "\n"
           "\n";
}

void HostPlatform::report_failure(const Failure& failure) {
    const std::string line(faithful_text(failure.message));
    // On a terminal the status box shows it until the screen is put back;
    // the line then stays below it, where the shell's prompt does not cover it.
    if (Terminal* shown = console_.shown_terminal(); shown && shown->present())
        tell_at_exit(line);
    else
        tell_stderr(line);
}

int HostPlatform::end_process(int status) {
    // No worker outlives the run.
    fs_.stop_read_ahead();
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
    for (const std::string& dos : fs_.remove_leftover_reservations())
        tell_stderr(Note{{"working file "}, name_piece(dos), {" was left behind; removed at exit"}});
    if (const long unchecked = unchecked_names(); unchecked > 0)
        for (const std::string& line : unchecked_lines(unchecked)) tell_stderr(line);
    std::fflush(stdout);
    return status;
}

}  // namespace travo::host
