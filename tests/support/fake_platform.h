// The platform double of the core tests: an in-memory file system whose
// listings keep the order entries were added in, a fixed clock, scripted
// keys, a readable screen, and a record of what was deleted and run.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "platform/platform.h"
#include "platform/virtual_screen.h"

namespace travo::test {

struct FakeNode {
    std::string name;
    bool dir = false;
    uint16_t attrib = ATTR_ARCHIVE;
    uint16_t date = (10 << 9) | (1 << 5) | 1;  // 1 January 1990
    uint16_t time = 12 << 11;                  // 12:00:00
    int64_t size = 0;
    std::string content;
    bool unreadable = false;   // a listing of it fails
    bool undeletable = false;  // deleting or removing it fails
    bool predates = false;     // unchanged since before the master file was written
    int8_t time_range = 0;     // as the host tells a time outside 1980 to 2107
    FakeNode* parent = nullptr;
    std::vector<std::unique_ptr<FakeNode>> children;
};

class FakePlatform : public Files, public Console, public Process, public Platform {
public:
    explicit FakePlatform(const FormTraits& traits);

    // The file system. Paths are DOS paths with a drive.
    void add_drive(char letter, std::optional<std::string> label = std::nullopt);
    FakeNode& add_dir(const std::string& path);
    FakeNode& add_file(const std::string& path, const std::string& content = "");
    FakeNode* find(const std::string& path);
    std::string content(const std::string& path);
    // The names in a directory, in listing order.
    std::vector<std::string> names(const std::string& dir);
    void set_start(char drive, const std::string& dir);

    // Scripted behaviour.
    std::deque<std::function<void()>> keys;  // each key press may do something
    std::tm clock{};
    bool install_succeeds = true;
    std::set<std::string> host_paths;  // what exists of the host's own paths
    long fail_writes_after = -1;       // bytes a written file takes before writes fail
    bool replace_fails = false;        // a replacement is never put in place
    // The shade form the core handed; listings carry each name's form made
    // with it (or with shade_instead, where set), as the host's do.
    bool (*shade_fn)(std::string_view, std::string&) = nullptr;
    bool shades_where_read = false;
    std::function<bool(std::string_view, std::string&)> shade_instead;
    // A break that comes while a replacement is put in place: pending as
    // it begins (delivered before anything is renamed), or once the file
    // has its new name, delivered at the next call as the host delivers it.
    enum class BreakInReplace { None, Before, After } break_in_replace = BreakInReplace::None;

    // What happened.
    std::vector<std::string> deleted;
    std::vector<std::string> removed;
    std::vector<std::string> commands;
    std::string stdout_text;
    std::vector<std::string> failures;      // what report_failure was told, in the faithful words
    std::vector<Failure> failed;            // and as values
    std::vector<std::string> told;          // what tell_user was told
    std::optional<long> max_remove;         // the user's limit on option R
    unsigned prop_checks = kDefaultChecks;  // --check's words, where the form records properties
    bool force_removal = false;             // option R past the guards on the master file's tree
    // Where the tree stands; set, the form records it in a create and checks it in R.
    std::optional<TreeOrigin> origin;
    std::vector<std::string> origin_asked;
    UtcTime made{};
    bool force_overwrite = false;                      // a master file may be written over any file
    std::string kept_older_than;                       // the file removals keep older entries by
    std::optional<UtcTime> kept_made;                  // and the time it says it was made
    std::vector<std::string> host_paths_asked;         // every text names_host_path was asked about
    std::vector<std::optional<int>> read_ahead_asked;  // each start of the read-ahead, with its threads
    int tones = 0;
    long skipped_names = 0;
    // Removals the platform refused because they would leave the root.
    std::vector<std::string> refused;
    // Strict: a run that must remove no extra has each attempt recorded
    // here and refused, so a test sees the attempt, not only its effect.
    bool extras_removable = true;
    std::vector<std::string> unexpected_removals;
    int keys_read = 0;
    bool break_ignored = false;
    BreakHandler break_handler;
    VirtualScreen screen;

    // Screen helpers: screen row text from a column, and a cell's colour.
    std::string text_at(int col, int row, size_t cells);
    int color_at(int col, int row) const { return screen.cell(col, row).attr & 0x0f; }

    std::unique_ptr<DirSearch> find_first(const std::string& pattern, unsigned mask) override;
    std::optional<std::string> volume_label() override;
    int current_drive() override;
    bool select_drive(int drive) override;
    bool change_dir(const std::string& path) override;
    std::string current_dir() override;
    bool same_file(const std::string& a, const std::string& b) override;
    bool file_exists(const std::string& path) override {
        tick();
        return find(path) != nullptr;
    }
    bool names_host_path(const std::string& text) override {
        tick();
        host_paths_asked.push_back(text);
        return host_paths.count(text) != 0;
    }
    bool delete_file(const std::string& path) override;
    bool remove_dir(const std::string& path) override;
    bool same_bytes(const std::string& a, const std::string& b) override;
    uint64_t file_id(const std::string& path) override;
    Removal delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile& seen) override;
    Removal remove_dir_beneath(const std::string& root, const std::string& relative) override;
    // As the removal would decide, every verdict counted.
    Removal removal_verdict(const std::string& root, const std::string& relative, bool directory,
                            const ListedFile& seen) override;
    long verdicts = 0;
    // The directories a walk was told ahead of, as told; the hints come
    // from the master feed's thread.
    void expect_dirs_below(const std::string& search_path) override { hinted_below = search_path; }
    void read_ahead(std::optional<int> threads) override { read_ahead_asked.push_back(threads); }
    void expect_dirs(const std::vector<std::string>& relative) override {
        std::lock_guard<std::mutex> lock(hints_mu);
        hint_batches.push_back(relative);
    }
    std::string hinted_below;
    std::mutex hints_mu;
    std::vector<std::vector<std::string>> hint_batches;

    bool keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) override {
        tick();
        kept_older_than = path;
        kept_made = made;
        return true;
    }
    std::optional<long> removal_limit() override { return max_remove; }
    unsigned property_checks() override { return prop_checks; }
    bool removal_forced() override { return force_removal; }
    bool records_origin() override { return origin.has_value(); }
    std::optional<TreeOrigin> tree_origin(const std::string& search_path) override {
        tick();
        origin_asked.push_back(search_path);
        return origin;
    }
    UtcTime utc_now() override { return made; }
    bool overwrite_forced() override { return force_overwrite; }
    void tell_user(std::string_view line) override { told.emplace_back(line); }
    void note_skipped_name() override { ++skipped_names; }
    void shade_names_with(bool (*shade)(std::string_view, std::string&)) override { shade_fn = shade; }
    std::optional<std::string> unique_name() override;
    std::optional<std::string> reserve_replacement(const std::string& path) override;
    bool replace_file(const std::string& fresh, const std::string& path) override;
    void copy_file(const std::string& from, const std::string& to) override;
    void run_command(const std::string& command) override;
    std::unique_ptr<TextStream> open_text(const std::string& path, OpenMode mode) override;
    void tone() override {
        tick();
        ++tones;
    }
    bool install_break(BreakHandler handler) override;
    void ignore_break() override;
    void read_key() override;
    std::tm local_now() override {
        tick();
        return clock;
    }
    // -1: no clock, so the status box draws every value at once.
    int64_t monotonic_ms() override { return clock_ms; }
    int64_t clock_ms = -1;
    void write_stdout(std::string_view text) override {
        tick();
        stdout_text += text;
    }
    void report_failure(const Failure& failure) override {
        failures.emplace_back(faithful_text(failure.message));
        failed.push_back(failure);
    }
    void set_window(int l, int t, int r, int b) override {
        tick();
        screen.set_window(l, t, r, b);
    }
    void set_cursor(int col, int row) override {
        tick();
        screen.set_cursor(col, row);
    }
    void set_color(int color) override;
    int color() override { return screen.attr(); }
    void write_console(std::string_view text) override {
        tick();
        screen.write(text);
    }
    void clear_screen() override;

    // Delivers a break as the host would at the next platform call.
    void send_break();
    // A break delivered at the given platform call of the run (1 = the first).
    long break_at_call = 0;
    long calls_at_install = -1;  // the platform calls made before the handler was installed
    long calls = 0;
    // Runs at every platform call: the world changing under a run.
    std::function<void(long call)> on_call;
    void tick();

private:
    struct Drive {
        std::unique_ptr<FakeNode> root;
        std::optional<std::string> label;
        std::vector<std::string> cwd;
    };
    FakeNode* lookup(const std::string& path, bool parent_only, std::string* last, int* drive_out);
    FakeNode& parent_for(const std::string& path, std::string& name);
    void copy_direct(const std::string& from, const std::string& to);
    // Whether a removal below root is refused: it leaves root, or none is expected.
    bool removal_refused(const std::string& root, const std::string& relative);
    int drive_of(const std::string& path) const;

    const FormTraits& traits_;
    std::map<int, Drive> drives_;
    int current_ = 2;
};

// Runs the program on a fresh run state; gives the exit status.
int run_travo(FakePlatform& p, RunState& rs, std::vector<std::string> args);

}  // namespace travo::test
