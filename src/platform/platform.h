// The one interface through which the core reaches everything outside the
// process, in three facets: files and directories, the console, the process.
// Its real implementations are the DOS and OS/2 forms over the POSIX host;
// core tests use in-memory doubles, each of only the facets its test needs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_props.h"
#include "platform/failure.h"
#include "platform/form_traits.h"
#include "platform/text_stream.h"

namespace travo {

// One directory-search result in the form's record: packed DOS date and time.
struct FindEntry {
    std::string name;
    uint16_t attrib = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    int64_t size = 0;
    uint64_t id = 0;  // the host's identity of the file (its inode); 0 where none is known
    // < 0: the host's time lay before the range date and time can hold,
    // > 0 after it; they then give the range's end.
    int8_t time_range = 0;
    // Where the form records them (travo's own): the entry's own properties,
    // and a link's target as the master file spells it.
    EntryProps props{};
    std::string link{};
    // Whether the name passes the check the core handed the platform
    // (Files::check_names_with), asked where the directory was read; -1
    // where it was not asked.
    int8_t carriable = -1;
    // The name's shade form (Files::shade_names_with), made where the
    // directory was read: 0 the name itself, 1 the form in `shaded`; -1
    // where it was not made.
    int8_t shade = -1;
    std::string shaded{};
};

// Packed DOS date and time words as the decimal DDMMYY and HHMMSS numbers
// the master file and the tree hold.
inline int32_t date_number(uint16_t packed) {
    int day = packed & 0x1f, month = (packed >> 5) & 0x0f, year = ((packed >> 9) + 80) % 100;
    return day * 10000 + month * 100 + year;
}
inline int32_t time_number(uint16_t packed) {
    int hours = packed >> 11, minutes = (packed >> 5) & 0x3f, seconds = (packed & 0x1f) * 2;
    return hours * 10000 + minutes * 100 + seconds;
}

// What the listing saw of a file, checked again right before it is removed:
// a file put in its place since is not the one the compare found extra.
struct ListedFile {
    uint64_t id = 0;   // 0: not known, not checked
    int64_t size = 0;  // a directory's: how many entries its listing held, dots aside
    int32_t date = 0;  // DDMMYY and HHMMSS, as the tree holds them
    int32_t time = 0;
};

// Where a tree stands on the host: its absolute path as the host spells it,
// links resolved, and the device and inode of its root directory.
struct TreeOrigin {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
    // When the root directory was made, where the file system tells it: an
    // inode number alone is given again to a directory made after one is gone.
    bool birth_known = false;
    int64_t birth_sec = 0;
    int32_t birth_nsec = 0;
    // The steps the file system keeps modification times in, in
    // nanoseconds: 2,000,000,000 on FAT, 1,000,000,000 where it keeps whole
    // seconds, 1 where it keeps nanoseconds (or cannot be told).
    int64_t time_step_ns = 1;
};

// A time of the host's clock: seconds and nanoseconds since 1970, UTC.
struct UtcTime {
    int64_t sec = 0;
    int32_t nsec = 0;
};

// What became of a removal of an entry of a searched tree.
enum class Removal {
    Removed,
    Failed,    // refused by the system, or a name that leads nowhere it may go
    Changed,   // no longer the entry the listing saw
    InUse,     // another run holds it open and locked
    Predates,  // there, unchanged, before the master file was last written
};

enum Attr : uint16_t {
    ATTR_READONLY = 0x01,
    ATTR_HIDDEN = 0x02,
    ATTR_SYSTEM = 0x04,
    ATTR_VOLUME = 0x08,
    ATTR_DIRECTORY = 0x10,
    ATTR_ARCHIVE = 0x20,
};

// An open directory search: find-first has produced it, each next() is one
// find-next. Returns false when the listing ends.
class DirSearch {
public:
    virtual ~DirSearch() = default;
    virtual bool next(FindEntry& entry) = 0;
    // The directory could not be read: the search yields nothing, and that
    // nothing is not an empty directory.
    virtual bool failed() const { return false; }
};

// What a break runs, with the object it acts on: the platform hands the
// object back at each break, so the core keeps no global for it.
class BreakHandler {
public:
    BreakHandler() = default;
    // A handler that calls OnBreak(object, signal); two are equal when they
    // call one function on one object.
    template <class T, void (*OnBreak)(T&, int)>
    static BreakHandler bound(T& object) {
        return BreakHandler(&call<T, OnBreak>, &object);
    }
    void operator()(int signal) const { run_(context_, signal); }
    explicit operator bool() const { return run_ != nullptr; }
    bool operator==(const BreakHandler&) const = default;

private:
    using Run = void (*)(void* context, int signal);
    BreakHandler(Run run, void* context) : run_(run), context_(context) {}
    template <class T, void (*OnBreak)(T&, int)>
    static void call(void* context, int signal) {
        OnBreak(*static_cast<T*>(context), signal);
    }
    Run run_ = nullptr;
    void* context_ = nullptr;
};

// A volume label holding this marks the drive a run picks by itself for its
// working files; the host gives it to a drive on a RAM file system.
inline constexpr const char* kFastDriveLabel = "RAMKO";

// Files and directories, on the drives of the form.
// Failure: an operation that can fail says so by a result that tests false:
// false, an empty optional, a null pointer. A question (same_file,
// file_exists, ...) answers false also when it cannot be told. The removals
// below a root tell what became of the entry, as the report names each.
class Files {
public:
    virtual ~Files() = default;

    // Directory search; a search that cannot start yields no entries and
    // tells failed().
    virtual std::unique_ptr<DirSearch> find_first(const std::string& pattern, unsigned mask) = 0;
    // Volume label of the current drive.
    virtual std::optional<std::string> volume_label() = 0;

    // Drives in the form's numbering.
    virtual int current_drive() = 0;
    virtual bool select_drive(int drive) = 0;
    virtual bool change_dir(const std::string& path) = 0;
    virtual std::string current_dir() = 0;
    // False when the start directory is not the working directory: only the
    // part of it above a name the build cannot hold, or, when no drive holds
    // the working directory, a drive's root. The user is told why on
    // standard error.
    virtual bool start_dir_is_working_dir() { return true; }
    // Whether a text that stands where the option argument does names an
    // existing file or directory of the host, spelt as the host spells paths;
    // the user is then told on standard error how a path is written.
    virtual bool names_host_path(const std::string& text) = 0;

    // Whether the entry at path a is the existing file path b leads to,
    // however they are spelt: a link at b is followed, one at a is not.
    virtual bool same_file(const std::string& a, const std::string& b) = 0;
    // Whether the file at a (not followed) holds the same bytes as the one
    // b leads to: both regular files of one length and one content.
    virtual bool same_bytes(const std::string& a, const std::string& b) = 0;
    // Whether the entry at path (not followed) is the file the process's
    // standard output or error was opened on: a log the run writes is its
    // own, wherever the shell put it.
    virtual bool is_standard_stream(const std::string& path) {
        (void)path;
        return false;
    }
    // The identity of the file a path leads to, as listings give it in
    // FindEntry::id; 0 when there is none.
    virtual uint64_t file_id(const std::string& path) = 0;
    // Where the directory search_path (a directory path) stands on the
    // host; empty when that cannot be told.
    virtual std::optional<TreeOrigin> tree_origin(const std::string& search_path) {
        (void)search_path;
        return std::nullopt;
    }
    // Whether anything exists under the path, readable or not.
    virtual bool file_exists(const std::string& path) = 0;
    virtual bool delete_file(const std::string& path) = 0;
    virtual bool remove_dir(const std::string& path) = 0;
    // The same for an entry of a searched tree: `relative` is its path below
    // the directory `root`, components separated by backslashes. Nothing
    // outside root can be deleted, whatever relative holds. A file goes only
    // while it is still the one `seen` describes.
    virtual Removal delete_file_beneath(const std::string& root, const std::string& relative,
                                        const ListedFile& seen) = 0;
    virtual Removal remove_dir_beneath(const std::string& root, const std::string& relative) = 0;
    // What delete_file_beneath (for a directory, remove_dir_beneath) would
    // come to now: every check it makes, the keep rule's included, and
    // nothing removed; Removed when the entry would go. A refusal is told as
    // the removal tells it. A preview and a cap ask this, so they count and
    // name exactly what the removal does.
    virtual Removal removal_verdict(const std::string& root, const std::string& relative, bool directory,
                                    const ListedFile& seen) = 0;
    // From now on the removals below a root keep every entry that has not
    // changed since before the file at `path` (the master file) was last
    // written: it was there when the file was made, so a rule left it out
    // of it, not the user's work. `made`, where the master file says when it
    // was made, counts where it is later than the file's time (a file touched
    // back or copied with an older time). False when that time cannot be
    // read; every removal then keeps its entry.
    virtual bool keep_entries_older_than(const std::string& path, std::optional<UtcTime> made) = 0;
    // Whether a name the form does not list at this path is left out only
    // because another spelling of it, equal but for case, stands beside it.
    virtual bool hidden_by_case_twin(const std::string& path) {
        (void)path;
        return false;
    }
    // Where a walk from the directory search_path goes next, told ahead (a
    // compare follows its master file) so the host can read those
    // directories before the walk gets there. A hint only ever brings a
    // listing earlier, never changes it; one that names no directory is
    // passed over.
    // expect_dirs_below: on the walk's thread, before any expect_dirs.
    virtual void expect_dirs_below(const std::string& search_path) { (void)search_path; }
    // Starts the threads that read ahead, as many as asked, or as the host
    // takes by default; once, before the first listing.
    virtual void read_ahead(std::optional<int> threads) { (void)threads; }
    // The next directories the walk lists, in its order, as paths below the
    // search path (names with their blanks, joined by backslashes). From one
    // thread other than the walk's, a batch a call; nothing is thrown.
    virtual void expect_dirs(const std::vector<std::string>& relative) { (void)relative; }
    // A check of each name the core makes of every entry it is offered,
    // made instead where a directory is read (the host's read-ahead
    // workers), its answer in FindEntry::carriable; from the walk's thread.
    virtual void check_names_with(bool (*check)(std::string_view name)) { (void)check; }
    // The core's shade form of each name it records (false: the name
    // itself; else the form in `shaded`), made instead where a directory is
    // read, its answer in FindEntry::shade and shaded; from the walk's thread.
    virtual void shade_names_with(bool (*shade)(std::string_view name, std::string& shaded)) { (void)shade; }
    // A free name in the current directory of the current drive, made by
    // the form's rule and reserved there; empty when none is free.
    virtual std::optional<std::string> unique_name() = 0;
    // A file is rewritten by writing a new one beside it and putting that in
    // its place only once it is whole, so that a run that dies on the way
    // leaves the old file as it was.
    // The new one: an empty file in the directory of `path`, under a free
    // name by the form's rule, reserved there like the working files; its
    // path. Empty when `path` may not be written (a link, a read-only file,
    // no regular file) or no name can be made.
    virtual std::optional<std::string> reserve_replacement(const std::string& path) = 0;
    // Puts the reserved file `fresh`, written and closed, in the place of
    // `path` in one step, with the permission bits of the file it replaces.
    // On failure `path` is as it was and `fresh` is still there.
    virtual bool replace_file(const std::string& fresh, const std::string& path) = 0;
    // Tells nothing, as a copy by the DOS command cannot: the copy is read
    // back to know.
    virtual void copy_file(const std::string& from, const std::string& to) = 0;
    virtual std::unique_ptr<TextStream> open_text(const std::string& path, OpenMode mode) = 0;
};

// The console screen, the keyboard and the speaker: 1-based cells, column
// first.
// Failure: none is told. What the console cannot show is lost, and a key
// wait where no key can come returns at once.
class Console {
public:
    virtual ~Console() = default;

    virtual void set_window(int left, int top, int right, int bottom) = 0;
    virtual void set_cursor(int col, int row) = 0;
    virtual void set_color(int color) = 0;
    virtual int color() = 0;
    virtual void write_console(std::string_view text) = 0;
    virtual void clear_screen() = 0;
    virtual void read_key() = 0;
    virtual void tone() = 0;
    // Milliseconds of a clock that only goes forward, which paces what the
    // screen shows; -1 where there is none: every value is then drawn.
    virtual int64_t monotonic_ms() { return -1; }
    // The status box's line on how to get help.
    virtual std::string help_hint() { return "Enter TRAVO ? for help"; }
};

// The process: its clock, the commands it runs, its standard output and
// error, what the user set for it, and the break. A run ends by returning
// its status to the form's entry, which ends the process.
// Failure: only install_break can fail; it returns true when done. A line
// that cannot be written is lost.
class Process {
public:
    virtual ~Process() = default;

    virtual std::tm local_now() = 0;
    virtual void run_command(const std::string& command) = 0;
    virtual void write_stdout(std::string_view text) = 0;
    // A line for the user where the report is not seen (standard error).
    virtual void tell_user(std::string_view line) = 0;
    // The same for a line about a name or path, `name` followed by `rest`:
    // where the line is wrapped, the name is kept whole.
    virtual void tell_user_about(std::string_view name, std::string_view rest) {
        tell_user(std::string(name).append(rest));
    }
    // A line that tells what was asked and not done (option R refused, an
    // extra not removed) or what could not be checked: a quiet run that
    // silences notes still tells these where the platform says so.
    virtual void tell_outcome(std::string_view line) { tell_user(line); }
    // tell_outcome about a name or path, kept whole where the line is wrapped.
    virtual void tell_outcome_about(std::string_view name, std::string_view rest) { tell_user_about(name, rest); }
    // A listed name the master file cannot carry was left out; the user is
    // told how many names a run did not check.
    virtual void note_skipped_name() = 0;
    // The message a run ends with on failure or a break, for where the
    // screen may not be seen, in the form's own words.
    virtual void report_failure(const Failure& failure) = 0;
    // A page of help on how this platform stands in for the system (drives,
    // paths), printed after the help pages; empty where there is none.
    virtual std::string platform_help() { return {}; }
    // The most extras option R may remove, when the user set one.
    virtual std::optional<long> removal_limit() { return std::nullopt; }
    // How the user set that limit, for the lines that tell what it did.
    virtual std::string removal_limit_text(long limit) { return "TRAVO_MAX_REMOVE=" + std::to_string(limit); }
    // The user asked option R to go on where the master file looks made for
    // another tree, and how that is asked, for the line that tells a refusal.
    virtual bool removal_forced() { return false; }
    virtual std::string removal_force_text() { return "TRAVO_FORCE=1"; }
    // How the user asks for the removal of extras, for the lines that tell
    // what it did.
    virtual std::string removal_option_text() { return "option R"; }
    // Whether a create records where its master file was made, in a comment
    // line the system's own readers skip; the faithful forms write the
    // system's format alone. Where it does, option R also refuses a tree
    // that is not the one recorded.
    virtual bool records_origin() { return false; }
    // Whether a create records a directory it cannot read, its listing left
    // out and marked so, where the system's create fails.
    virtual bool records_unreadable_dirs() { return false; }
    // Tells of such a directory (a path of the tree), recorded with what it
    // holds left out.
    virtual void tell_dir_left_out(std::string_view dir) {
        tell_outcome_about(dir, " cannot be read: recorded, what it holds left out");
    }
    virtual UtcTime utc_now() { return {}; }
    // What a compare of listings with their own properties looks at
    // (PropCheck bits); the form's own choice, the user's where it asks.
    virtual unsigned property_checks() { return kDefaultChecks; }
    // The digest a create takes of each regular file, where the user asks.
    virtual DigestKind digest_asked() { return DigestKind::None; }
    // An owner's or a group's name, where the host resolves the number.
    virtual std::optional<std::string> user_name(uint32_t uid) {
        (void)uid;
        return std::nullopt;
    }
    virtual std::optional<std::string> group_name(uint32_t gid) {
        (void)gid;
        return std::nullopt;
    }
    // Whether the user asked that a master file be written over an existing
    // file that is not one, and how they ask it, for the line that tells
    // why such a file was left as it was.
    virtual bool overwrite_forced() { return false; }
    virtual std::string overwrite_force_text() { return "TRAVO_FORCE=1"; }

    // The handler runs at the first platform call after a break, never
    // inside the signal's own handler.
    virtual bool install_break(BreakHandler handler) = 0;
    // Runs `start`, which starts a thread of the core's own, so that the
    // thread takes no break: a break must reach the thread that acts on it.
    virtual void with_breaks_held(const std::function<void()>& start) { start(); }
    virtual void ignore_break() = 0;
};

// The one object the core holds: the form's traits and its three facets.
// The forms hand each facet behind the host's break gate (a method added to
// a facet here is added to the gate too); a test double
// gives only the facets its test needs, and a run that reaches a facet it
// was not given aborts.
class Platform {
public:
    Platform(const FormTraits& traits, Files* files, Console* console, Process* process)
        : form_(traits), files_(files), console_(console), process_(process) {}
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    const FormTraits& traits() const { return form_; }
    Files& files() const { return given(files_); }
    Console& console() const { return given(console_); }
    Process& process() const { return given(process_); }

private:
    template <class Facet>
    static Facet& given(Facet* facet) {
        if (!facet) std::abort();
        return *facet;
    }

    const FormTraits& form_;
    Files* files_;
    Console* console_;
    Process* process_;
};

}  // namespace travo
