#include "platform/host/host_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/host/break_signal.h"
#include "platform/host/dos_names.h"
#include "platform/host/interpreter.h"

namespace travo::host {

namespace {
class ListedSearch : public DirSearch {
public:
    ListedSearch(std::vector<FindEntry> entries, HostPlatform& platform, void (HostPlatform::*poll)())
        : entries_(std::move(entries)), platform_(platform), poll_(poll) {}
    bool next(FindEntry& entry) override {
        (platform_.*poll_)();
        if (at_ >= entries_.size()) return false;
        entry = std::move(entries_[at_++]);
        return true;
    }

private:
    std::vector<FindEntry> entries_;
    size_t at_ = 0;
    HostPlatform& platform_;
    void (HostPlatform::*poll_)();
};

void write_all(int fd, std::string_view text) { write_fully(fd, text.data(), text.size()); }
}  // namespace

std::optional<HostFs> start_host_fs(std::string& error) {
    auto table = parse_drive_table(std::getenv("TRAVO_DRIVES"), posix_dir_probe(), error);
    if (!table) return std::nullopt;
    return HostFs(std::move(*table), host_cwd());
}

HostPlatform::HostPlatform(HostFs fs, const FormTraits& traits) : fs_(std::move(fs)), traits_(traits) {}

HostPlatform::~HostPlatform() = default;

void HostPlatform::poll() { deliver_pending_break(); }

Terminal& HostPlatform::terminal() {
    if (!terminal_) terminal_.emplace();
    return *terminal_;
}

void HostPlatform::console_changed() { terminal().update(screen_, false); }

std::vector<HostEntry> HostPlatform::listing_for(const std::string& pattern, std::string& name_pattern) {
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    name_pattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    std::vector<HostEntry> entries;
    fs_.list(dir, entries);  // a directory that cannot be read lists nothing
    return entries;
}

std::unique_ptr<DirSearch> HostPlatform::search_of(std::vector<FindEntry> entries) {
    return std::make_unique<ListedSearch>(std::move(entries), *this, &HostPlatform::poll);
}

std::unique_ptr<DirSearch> HostPlatform::search_matching(std::vector<FindEntry> entries,
                                                         const std::string& name_pattern, unsigned mask) {
    const unsigned special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    std::erase_if(entries, [&](const FindEntry& e) {
        return (e.attrib & special & ~mask) || !find_pattern_match(name_pattern, e.name);
    });
    return search_of(std::move(entries));
}

int HostPlatform::reserve(const std::string& path) {
    int rc = fs_.create_exclusive(path);
    if (rc == 0) reserved_.push_back(fs_.resolve(path).host);
    return rc;
}

int HostPlatform::change_dir(const std::string& path) {
    poll();
    return fs_.change_dir(path) ? 0 : -1;
}

bool HostPlatform::same_file(const std::string& a, const std::string& b) {
    poll();
    return fs_.same_file(a, b);
}

int HostPlatform::delete_file(const std::string& path) {
    poll();
    return fs_.delete_file(path);
}

int HostPlatform::remove_dir(const std::string& path) {
    poll();
    return fs_.remove_dir(path);
}

void HostPlatform::run_command(const std::string& command) {
    poll();
    terminal().update(screen_, true);
    bool program_ran = false;
    Interpreter interp{fs_,
                       [this](std::string_view t) { screen_.write(t); },
                       [](std::string_view t) { write_all(1, t); },
                       [&] { program_ran = true; },
                       std::getenv("PAGER")};
    interp.run(command);
    if (program_ran)
        terminal().mark_unknown();
    else
        console_changed();
}

std::unique_ptr<TextStream> HostPlatform::open_text(const std::string& path, OpenMode mode) {
    poll();
    auto channel = fs_.open(path, mode);
    if (!channel) return nullptr;
    return std::make_unique<TextStream>(std::move(channel), mode);
}

void HostPlatform::tone() {
    poll();
    terminal().update(screen_, true);
    terminal().bell();
    timespec ts{0, 100 * 1000 * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int HostPlatform::install_break(BreakHandler handler) { return install_break_handler(handler); }

void HostPlatform::ignore_break() { ignore_breaks(); }

void HostPlatform::read_key() {
    poll();
    terminal().update(screen_, true);
    terminal().read_key();
    poll();
}

std::tm HostPlatform::local_now() {
    poll();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void HostPlatform::write_stdout(std::string_view text) {
    poll();
    if (terminal_) terminal_->update(screen_, true);
    write_all(1, text);
    if (terminal_ && isatty(1)) terminal_->mark_unknown();
}

void HostPlatform::set_window(int left, int top, int right, int bottom) {
    poll();
    screen_.set_window(left, top, right, bottom);
}

void HostPlatform::set_cursor(int col, int row) {
    poll();
    screen_.set_cursor(col, row);
}

int HostPlatform::color() { return screen_.attr(); }

void HostPlatform::write_console(std::string_view text) {
    poll();
    screen_.write(text);
    console_changed();
}

void HostPlatform::clear_screen() {
    poll();
    if (traits_.clear_whole_screen)
        screen_.clear_all();
    else
        screen_.clear_window();
    console_changed();
}

void HostPlatform::exit_process(int status) {
    if (terminal_) terminal_->finish(screen_);
    if (const char* file = std::getenv("TRAVO_SCREEN"); file && *file) {
        int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            write_all(fd, screen_.dump());
            ::close(fd);
        }
    }
    // A working file reserved by this run never outlives it.
    for (const std::string& host : reserved_) ::unlink(host.c_str());
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace travo::host
