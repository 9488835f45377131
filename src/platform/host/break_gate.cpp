/*
 * Wraps the file, console and process facets so that a recorded break reaches the program's
 * handler on the calling thread, just before the wrapped call starts. Each wrapper holds only a
 * reference to the facet behind it, which must outlive it, and hands arguments and results on
 * unchanged, except that a directory search comes back wrapped as well. The pending signal and the
 * handler are kept in break_signal.cpp, so all wrappers share them, and a delivery with nothing
 * pending or no handler returns at once. Methods without the delivery line leave a pending break
 * for the next call that has one.
 */
#include "platform/host/break_gate.h"

#include "platform/host/break_signal.h"

namespace travo::host {

namespace {
// A search's every find-next is a call of its own.
class GatedSearch final : public DirSearch {
public:
    explicit GatedSearch(std::unique_ptr<DirSearch> inner) : inner_(std::move(inner)) {}
    // If the handler returns, the search goes on with the entry it would have given anyway, so
    // nothing is skipped; if it does not return, the inner search has not moved.
    bool next(FindEntry& entry) override {
        deliver_pending_break();
        return inner_->next(entry);
    }
    // Only asks how the search went, so a pending break waits for the next fetch.
    bool failed() const override { return inner_->failed(); }

private:
    // Owned here, so the inner search ends with its wrapper. It must not be null, as both methods
    // use it untested.
    std::unique_ptr<DirSearch> inner_;
};
}  // namespace

// The search is wrapped so that a long listing can be broken off between entries: one find_first
// followed by four calls of next looks for a break five times.
std::unique_ptr<DirSearch> GatedFiles::find_first(const std::string& pattern, unsigned mask) {
    deliver_pending_break();
    return std::make_unique<GatedSearch>(inner_.find_first(pattern, mask));
}

std::optional<std::string> GatedFiles::volume_label() {
    deliver_pending_break();
    return inner_.volume_label();
}

int GatedFiles::current_drive() {
    deliver_pending_break();
    return inner_.current_drive();
}

bool GatedFiles::select_drive(int drive) {
    deliver_pending_break();
    return inner_.select_drive(drive);
}

bool GatedFiles::change_dir(const std::string& path) {
    deliver_pending_break();
    return inner_.change_dir(path);
}

std::string GatedFiles::current_dir() {
    deliver_pending_break();
    return inner_.current_dir();
}

// Leaves a pending break alone, unlike current_dir above.
bool GatedFiles::start_dir_is_working_dir() { return inner_.start_dir_is_working_dir(); }

bool GatedFiles::names_host_path(const std::string& text) {
    deliver_pending_break();
    return inner_.names_host_path(text);
}

bool GatedFiles::same_file(const std::string& a, const std::string& b) {
    deliver_pending_break();
    return inner_.same_file(a, b);
}

bool GatedFiles::same_bytes(const std::string& a, const std::string& b) {
    deliver_pending_break();
    return inner_.same_bytes(a, b);
}

bool GatedFiles::is_standard_stream(const std::string& path) {
    deliver_pending_break();
    return inner_.is_standard_stream(path);
}

uint64_t GatedFiles::file_id(const std::string& path) {
    deliver_pending_break();
    return inner_.file_id(path);
}

std::optional<TreeOrigin> GatedFiles::tree_origin(const std::string& search_path) {
    deliver_pending_break();
    return inner_.tree_origin(search_path);
}

bool GatedFiles::file_exists(const std::string& path) {
    deliver_pending_break();
    return inner_.file_exists(path);
}

// The break comes first, so a handler that does not return leaves the file in place. One recorded
// once the deletion has begun waits for a later delivering call, so the handler does not run in
// the middle of it.
bool GatedFiles::delete_file(const std::string& path) {
    deliver_pending_break();
    return inner_.delete_file(path);
}

bool GatedFiles::remove_dir(const std::string& path) {
    deliver_pending_break();
    return inner_.remove_dir(path);
}

Removal GatedFiles::delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile& seen) {
    deliver_pending_break();
    return inner_.delete_file_beneath(root, relative, seen);
}

Removal GatedFiles::remove_dir_beneath(const std::string& root, const std::string& relative) {
    deliver_pending_break();
    return inner_.remove_dir_beneath(root, relative);
}

Removal GatedFiles::removal_verdict(const std::string& root, const std::string& relative, bool directory,
                                    const ListedFile& seen) {
    deliver_pending_break();
    return inner_.removal_verdict(root, relative, directory, seen);
}

bool GatedFiles::keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) {
    deliver_pending_break();
    return inner_.keep_entries_older_than(path, made);
}

bool GatedFiles::hidden_by_case_twin(const std::string& path) {
    deliver_pending_break();
    return inner_.hidden_by_case_twin(path);
}

void GatedFiles::expect_dirs_below(const std::string& search_path) { inner_.expect_dirs_below(search_path); }

// Delivers, unlike the hints around it, so a pending break is dealt with before the inner facet is
// told to read ahead.
void GatedFiles::read_ahead(std::optional<int> threads) {
    deliver_pending_break();
    inner_.read_ahead(threads);
}

// A delivery reads and clears the pending signal without a lock and runs the handler on the
// calling thread, so adding one here would run it on the wrong thread.
void GatedFiles::expect_dirs(const std::vector<std::string>& relative) { inner_.expect_dirs(relative); }

void GatedFiles::check_names_with(bool (*check)(std::string_view)) { inner_.check_names_with(check); }
void GatedFiles::shade_names_with(bool (*shade)(std::string_view, std::string&)) { inner_.shade_names_with(shade); }

std::optional<std::string> GatedFiles::unique_name() {
    deliver_pending_break();
    return inner_.unique_name();
}

std::optional<std::string> GatedFiles::reserve_replacement(const std::string& path) {
    deliver_pending_break();
    return inner_.reserve_replacement(path);
}

// A handler that does not return leaves both files as they were, since the replacement has not
// begun.
bool GatedFiles::replace_file(const std::string& fresh, const std::string& path) {
    deliver_pending_break();
    return inner_.replace_file(fresh, path);
}

void GatedFiles::copy_file(const std::string& from, const std::string& to) {
    deliver_pending_break();
    inner_.copy_file(from, to);
}

// Only the opening is gated. The stream is the inner facet's own, not wrapped as a search is, so a
// long loop of reads or writes gets no delivery from this gate between its other calls.
std::unique_ptr<TextStream> GatedFiles::open_text(const std::string& path, OpenMode mode) {
    deliver_pending_break();
    return inner_.open_text(path, mode);
}

void GatedConsole::set_window(int left, int top, int right, int bottom) {
    deliver_pending_break();
    inner_.set_window(left, top, right, bottom);
}

void GatedConsole::set_cursor(int col, int row) {
    deliver_pending_break();
    inner_.set_cursor(col, row);
}

void GatedConsole::set_color(int color) {
    deliver_pending_break();
    inner_.set_color(color);
}

int GatedConsole::color() { return inner_.color(); }

void GatedConsole::write_console(std::string_view text) {
    deliver_pending_break();
    inner_.write_console(text);
}

void GatedConsole::clear_screen() {
    deliver_pending_break();
    inner_.clear_screen();
}

// The first delivery keeps a break that is already pending from waiting for a key. The signals are
// taken without restart, so one that arrives during a blocking read ends it, and the second
// delivery handles it. If the handler returns, the caller cannot tell this from a key press.
void GatedConsole::read_key() {
    deliver_pending_break();
    inner_.read_key();
    deliver_pending_break();
}

void GatedConsole::tone() {
    deliver_pending_break();
    inner_.tone();
}

// Passes, so the handler's own running time cannot slip in between asking for the clock and
// reading it.
int64_t GatedConsole::monotonic_ms() { return inner_.monotonic_ms(); }

std::string GatedConsole::help_hint() { return inner_.help_hint(); }

std::tm GatedProcess::local_now() {
    deliver_pending_break();
    return inner_.local_now();
}

// A handler that does not return keeps the command from starting. Nothing is delivered after it,
// unlike read_key, so a break still pending then waits for the next delivering call.
void GatedProcess::run_command(const std::string& command) {
    deliver_pending_break();
    inner_.run_command(command);
}

void GatedProcess::write_stdout(std::string_view text) {
    deliver_pending_break();
    inner_.write_stdout(text);
}

// A second signal can be recorded while the handler runs. If the lines it prints delivered breaks,
// the handler would be entered again from within itself.
void GatedProcess::tell_user(std::string_view line) { inner_.tell_user(line); }

void GatedProcess::tell_user_about(std::string_view name, std::string_view rest) { inner_.tell_user_about(name, rest); }

void GatedProcess::tell_outcome(std::string_view line) { inner_.tell_outcome(line); }

void GatedProcess::tell_outcome_about(std::string_view name, std::string_view rest) {
    inner_.tell_outcome_about(name, rest);
}

void GatedProcess::note_skipped_name() { inner_.note_skipped_name(); }

// Passes, so that a late break does not start the handler just as the run's failure is being told.
void GatedProcess::report_failure(const Failure& failure) { inner_.report_failure(failure); }

std::string GatedProcess::platform_help() { return inner_.platform_help(); }

std::optional<long> GatedProcess::removal_limit() { return inner_.removal_limit(); }

std::string GatedProcess::removal_limit_text(long limit) { return inner_.removal_limit_text(limit); }

bool GatedProcess::removal_forced() { return inner_.removal_forced(); }

std::string GatedProcess::removal_force_text() { return inner_.removal_force_text(); }

std::string GatedProcess::removal_option_text() { return inner_.removal_option_text(); }

bool GatedProcess::records_origin() { return inner_.records_origin(); }

bool GatedProcess::records_unreadable_dirs() { return inner_.records_unreadable_dirs(); }

void GatedProcess::tell_dir_left_out(std::string_view dir) { inner_.tell_dir_left_out(dir); }

// Passes, whereas local_now delivers, so the two are not interchangeable where a break must wait.
UtcTime GatedProcess::utc_now() { return inner_.utc_now(); }

unsigned GatedProcess::property_checks() { return inner_.property_checks(); }

DigestKind GatedProcess::digest_asked() { return inner_.digest_asked(); }

std::optional<std::string> GatedProcess::user_name(uint32_t uid) { return inner_.user_name(uid); }

std::optional<std::string> GatedProcess::group_name(uint32_t gid) { return inner_.group_name(gid); }

bool GatedProcess::overwrite_forced() { return inner_.overwrite_forced(); }

std::string GatedProcess::overwrite_force_text() { return inner_.overwrite_force_text(); }

// No delivery first, so a break still pending is not handed to a handler that is about to be
// replaced.
bool GatedProcess::install_break(BreakHandler handler) { return inner_.install_break(handler); }

// The gate keeps no note of the hold, so a delivering call made inside start still looks for a
// pending break.
void GatedProcess::with_breaks_held(const std::function<void()>& start) { inner_.with_breaks_held(start); }

// The handler may call this while it runs; a delivery here could start it once more just as it is
// being dropped.
void GatedProcess::ignore_break() { inner_.ignore_break(); }

}  // namespace travo::host
