// Where each facet call of the core enters the host. A pending break is
// delivered here, before the call, as DOS delivers one during its next call;
// the facets behind the gate never deliver one themselves, so no call of
// theirs can forget it. A call the core makes while a break must wait (its
// own end, the break's own handling, another thread's hints) only passes
// through.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace travo::host {

class GatedFiles final : public Files {
public:
    explicit GatedFiles(Files& inner) : inner_(inner) {}

    std::unique_ptr<DirSearch> find_first(const std::string& pattern, unsigned mask) override;
    std::optional<std::string> volume_label() override;
    int current_drive() override;
    bool select_drive(int drive) override;
    bool change_dir(const std::string& path) override;
    std::string current_dir() override;
    bool start_dir_is_working_dir() override;
    bool names_host_path(const std::string& text) override;
    bool same_file(const std::string& a, const std::string& b) override;
    bool same_bytes(const std::string& a, const std::string& b) override;
    bool is_standard_stream(const std::string& path) override;
    uint64_t file_id(const std::string& path) override;
    std::optional<TreeOrigin> tree_origin(const std::string& search_path) override;
    bool file_exists(const std::string& path) override;
    bool delete_file(const std::string& path) override;
    bool remove_dir(const std::string& path) override;
    Removal delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile& seen) override;
    Removal remove_dir_beneath(const std::string& root, const std::string& relative) override;
    Removal removal_verdict(const std::string& root, const std::string& relative, bool directory,
                            const ListedFile& seen) override;
    bool keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) override;
    bool hidden_by_case_twin(const std::string& path) override;
    void expect_dirs_below(const std::string& search_path) override;
    void read_ahead(std::optional<int> threads) override;
    // From another thread than the one the break is delivered to: passes.
    void expect_dirs(const std::vector<std::string>& relative) override;
    // Once, before the walk: passes.
    void check_names_with(bool (*check)(std::string_view)) override;
    void shade_names_with(bool (*shade)(std::string_view, std::string&)) override;
    std::optional<std::string> unique_name() override;
    std::optional<std::string> reserve_replacement(const std::string& path) override;
    bool replace_file(const std::string& fresh, const std::string& path) override;
    void copy_file(const std::string& from, const std::string& to) override;
    std::unique_ptr<TextStream> open_text(const std::string& path, OpenMode mode) override;

private:
    Files& inner_;
};

class GatedConsole final : public Console {
public:
    explicit GatedConsole(Console& inner) : inner_(inner) {}

    void set_window(int left, int top, int right, int bottom) override;
    void set_cursor(int col, int row) override;
    void set_color(int color) override;
    int color() override;
    void write_console(std::string_view text) override;
    void clear_screen() override;
    // Also after the wait: a break that ended it is delivered before the
    // core goes on.
    void read_key() override;
    void tone() override;
    int64_t monotonic_ms() override;
    std::string help_hint() override;

private:
    Console& inner_;
};

class GatedProcess final : public Process {
public:
    explicit GatedProcess(Process& inner) : inner_(inner) {}

    std::tm local_now() override;
    void run_command(const std::string& command) override;
    void write_stdout(std::string_view text) override;
    // The rest pass: lines for the user, what the user set, the failure a
    // run ends with, and the break's own calls.
    void tell_user(std::string_view line) override;
    void tell_user_about(std::string_view name, std::string_view rest) override;
    void tell_outcome(std::string_view line) override;
    void tell_outcome_about(std::string_view name, std::string_view rest) override;
    void note_skipped_name() override;
    void report_failure(const Failure& failure) override;
    std::string platform_help() override;
    std::optional<long> removal_limit() override;
    std::string removal_limit_text(long limit) override;
    bool removal_forced() override;
    std::string removal_force_text() override;
    std::string removal_option_text() override;
    bool records_origin() override;
    bool records_unreadable_dirs() override;
    void tell_dir_left_out(std::string_view dir) override;
    UtcTime utc_now() override;
    unsigned property_checks() override;
    DigestKind digest_asked() override;
    std::optional<std::string> user_name(uint32_t uid) override;
    std::optional<std::string> group_name(uint32_t gid) override;
    bool overwrite_forced() override;
    std::string overwrite_force_text() override;
    bool install_break(BreakHandler handler) override;
    void with_breaks_held(const std::function<void()>& start) override;
    void ignore_break() override;

private:
    Process& inner_;
};

}  // namespace travo::host
