/*
 * Plays the operating system in memory for a run under test: drives hold trees of nodes, and
 * files, searches, streams, keys and the screen work on those alone. Paths go through lookup(),
 * which starts from the drive's own current directory and gives the node that the calls then read,
 * rename or erase. Calls that go through tick() are counted, and there a test can make a break
 * arrive or look at the run's state. Deletions, refusals and commands are kept in lists for the
 * test to check afterwards. Set-up calls such as add_file() and find() do not tick, so they never
 * shift the count.
 */
#include "support/fake_platform.h"

#include "base/master_format.h"

#include <algorithm>
#include <stdexcept>

#include "frontends/dos/dos_traits.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/utf8_cells.h"
#include "run/entry.h"
#include "support/screen_console.h"

namespace travo::test {

namespace {
// A search over a list gathered before the first next(), so entries deleted or added while the
// caller walks it change nothing in it. Each next() ticks, the one that finds the end included.
class ListSearch : public DirSearch {
public:
    ListSearch(std::vector<FindEntry> e, FakePlatform* p, bool failed = false)
        : entries_(std::move(e)), platform_(p), failed_(failed) {}
    bool failed() const override { return failed_; }
    bool next(FindEntry& e) override {
        platform_->tick();
        if (at_ >= entries_.size()) return false;
        e = entries_[at_++];
        return true;
    }

private:
    std::vector<FindEntry> entries_;
    size_t at_ = 0;
    FakePlatform* platform_;
    bool failed_;
};

// One end of an open file. A reader has its own copy of the bytes and a null target_; a writer
// appends straight to the node's content, so that node must stay in the tree while the stream is
// open.
class MemoryChannel : public ByteChannel {
public:
    MemoryChannel(std::string* target, std::string data, long fail_after)
        : target_(target), data_(std::move(data)), fail_after_(fail_after) {}
    long read(char* buf, size_t n) override {
        size_t k = std::min(n, data_.size() - at_);
        data_.copy(buf, k, at_);
        at_ += k;
        return static_cast<long>(k);
    }
    bool write(const char* buf, size_t n) override {
        // A write that would pass the limit is refused whole. With a limit of 10 and 8 bytes held,
        // 3 more make 11 and the 8 stay as they are; a limit of 0 refuses the first byte, and a
        // negative one means no limit.
        if (fail_after_ >= 0 && static_cast<long>(target_->size() + n) > fail_after_) return false;
        target_->append(buf, n);
        return true;
    }
    int64_t length() override { return static_cast<int64_t>(target_ ? target_->size() : data_.size()); }
    bool close() override { return true; }
    // Only asks whether n more bytes would fit the same limit; nothing is set aside, and later
    // writes are still checked one by one.
    bool reserve(size_t n) override { return fail_after_ < 0 || static_cast<long>(target_->size() + n) <= fail_after_; }

private:
    std::string* target_;
    std::string data_;
    size_t at_ = 0;
    long fail_after_;
};

// The exact spelling wins over one that differs in case, so a directory can hold both "a.txt" and
// "A.TXT" and each is found by its own name. Only without an exact match is the first name equal
// but for case taken.
FakeNode* child_named(FakeNode* dir, const std::string& name) {
    for (auto& c : dir->children)
        if (c->name == name) return c.get();
    for (auto& c : dir->children)
        if (equal_fold(c->name, name)) return c.get();
    return nullptr;
}
}  // namespace

// The clock stands still at Friday 16 March 1990, 09:20:11, so output that shows the time is the
// same on each run. tm_year counts from 1900 and tm_mon from 0.
FakePlatform::FakePlatform(const FormTraits& traits) : Platform(traits, this, this, this), traits_(traits) {
    clock.tm_year = 90;
    clock.tm_mon = 2;
    clock.tm_mday = 16;
    clock.tm_hour = 9;
    clock.tm_min = 20;
    clock.tm_sec = 11;
    clock.tm_wday = 5;
    add_drive('C');
}

// The letter must be a capital, as it is not folded here. A drive already there is replaced by an
// empty one. The root is left without a parent, which is how other calls tell it from a
// subdirectory.
void FakePlatform::add_drive(char letter, std::optional<std::string> label) {
    Drive d;
    d.root = std::make_unique<FakeNode>();
    d.root->dir = true;
    d.root->attrib = ATTR_DIRECTORY;
    d.label = std::move(label);
    drives_[letter - 'A'] = std::move(d);
}

int FakePlatform::drive_of(const std::string& path) const {
    if (path.size() >= 2 && path[1] == ':') return upper_char(path[0]) - 'A';
    return current_;
}

// Resolves a path to its node, or to null when the drive or a component is missing. With
// parent_only it stops one level higher and puts the final component in last, whether or not the
// parent is found. drive_out is set as soon as the drive is known, even if the result is null.
FakeNode* FakePlatform::lookup(const std::string& path, bool parent_only, std::string* last, int* drive_out) {
    DosPath p = split_dos_path(path);
    int d = p.drive < 0 ? current_ : p.drive;
    auto it = drives_.find(d);
    if (it == drives_.end()) return nullptr;
    if (drive_out) *drive_out = d;
    // A path that is not rooted starts from the current directory of the drive it names, which
    // each drive keeps for itself, not from that of the current drive.
    std::vector<std::string> parts = apply_parts(p.rooted ? std::vector<std::string>{} : it->second.cwd, p.parts);
    if (parent_only) {
        // A root has no parent to give.
        if (parts.empty()) return nullptr;
        if (last) *last = parts.back();
        parts.pop_back();
    }
    FakeNode* n = it->second.root.get();
    for (const std::string& part : parts) {
        if (!n->dir) return nullptr;
        n = child_named(n, part);
        if (!n) return nullptr;
    }
    return n;
}

FakeNode* FakePlatform::find(const std::string& path) { return lookup(path, false, nullptr, nullptr); }

FakeNode& FakePlatform::parent_for(const std::string& path, std::string& name) {
    FakeNode* parent = lookup(path, true, &name, nullptr);
    if (parent) return *parent;
    // Parents are made as needed, down from a drive that exists.
    size_t cut = path.find_last_of('\\');
    // A path directly below a root, as "Q:\A", has its last backslash at 2. Its parent is the
    // root, so a failed lookup there means the drive itself is missing. "Q:\A\B.TXT" comes to the
    // same throw one step later, through add_dir("Q:\A").
    if (cut == std::string::npos || cut < 3) throw std::invalid_argument("no drive for " + path);
    return add_dir(path.substr(0, cut));
}

FakeNode& FakePlatform::add_dir(const std::string& path) {
    std::string name;
    FakeNode* parent = &parent_for(path, name);
    // Only the exact spelling counts as already there; a name that differs in case gets a
    // directory of its own beside the first.
    if (FakeNode* existing = child_named(parent, name); existing && existing->name == name) return *existing;
    auto node = std::make_unique<FakeNode>();
    node->name = name;
    node->dir = true;
    node->attrib = ATTR_DIRECTORY;
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return *parent->children.back();
}

// Does not look for a file of that name first. A second node would stand behind the first, which
// lookup would go on finding, so open_text() and copy_direct() call this only after find() gave
// null.
FakeNode& FakePlatform::add_file(const std::string& path, const std::string& content) {
    std::string name;
    FakeNode* parent = &parent_for(path, name);
    auto node = std::make_unique<FakeNode>();
    node->name = name;
    node->content = content;
    node->size = static_cast<int64_t>(content.size());
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return *parent->children.back();
}

std::string FakePlatform::content(const std::string& path) {
    FakeNode* n = find(path);
    // Text no test file is likely to hold, so that a missing file is not taken for an empty one.
    return n ? n->content : std::string("<missing>");
}

std::vector<std::string> FakePlatform::names(const std::string& dir) {
    std::vector<std::string> out;
    if (FakeNode* d = find(dir))
        for (auto& c : d->children) out.push_back(c->name);
    return out;
}

// The drive must have been added before: the subscript would otherwise make one without a root.
// Whether the directory exists is not checked.
void FakePlatform::set_start(char drive, const std::string& dir) {
    current_ = drive - 'A';
    DosPath p = split_dos_path(dir);
    drives_[current_].cwd = apply_parts({}, p.parts);
}

std::string FakePlatform::text_at(int col, int row, size_t cells) { return screen_text(screen, col, row, cells); }

std::unique_ptr<DirSearch> FakePlatform::find_first(const std::string& pattern, unsigned mask) {
    tick();
    std::vector<FindEntry> out;
    // A volume search ignores the pattern and looks at the current drive only. A drive without a
    // label gives an empty search, not a failed one.
    if (mask & ATTR_VOLUME) {
        auto it = drives_.find(current_);
        if (it != drives_.end() && it->second.label) out.push_back(FindEntry{*it->second.label, ATTR_VOLUME, 0, 0, 0});
        return std::make_unique<ListSearch>(std::move(out), this);
    }
    size_t cut = pattern.find_last_of('\\');
    // The backslash stays on the directory, so that "C:\*.*" looks up the root "C:\" and not "C:",
    // which would mean the drive's current directory.
    std::string dir = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    std::string name_pattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    FakeNode* d = find(dir);
    // A directory that is missing or unreadable gives a failed search; one that is merely empty
    // gives a search that ends at once. Callers can tell the two apart by failed().
    if (!d || !d->dir || d->unreadable) return std::make_unique<ListSearch>(std::move(out), this, true);
    // A root lists no dot entries. Elsewhere they come first, whatever the mask and pattern.
    if (d->parent) {
        for (const char* dot : {".", ".."}) out.push_back(FindEntry{dot, ATTR_DIRECTORY, d->date, d->time, 0});
    }
    const unsigned special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    for (auto& c : d->children) {
        // Hidden, system and directory entries are listed only if the mask asks for each such bit
        // they have: a hidden directory under a mask of ATTR_DIRECTORY still has its hidden bit
        // left over and is skipped. Other attributes, such as read-only, never keep an entry out.
        if (c->attrib & special & ~mask) continue;
        if (!find_pattern_match(name_pattern, c->name)) continue;
        out.push_back(FindEntry{c->name, c->attrib, c->date, c->time, c->dir ? 0 : c->size, 0, c->time_range});
    }
    if (shades_where_read && (shade_fn || shade_instead))
        for (FindEntry& e : out)
            e.shade = (shade_instead ? shade_instead(e.name, e.shaded) : shade_fn(e.name, e.shaded)) ? 1 : 0;
    return std::make_unique<ListSearch>(std::move(out), this);
}

std::optional<std::string> FakePlatform::volume_label() {
    tick();
    auto it = drives_.find(current_);
    if (it == drives_.end()) return std::nullopt;
    return it->second.label;
}

// Drives are held from 0 for A, and the form's base is added on the way out and taken off in
// select_drive(). With a base of 1, C is held as 2 and told as 3.
int FakePlatform::current_drive() { return current_ + traits_.drive_base; }

bool FakePlatform::select_drive(int drive) {
    tick();
    int d = drive - traits_.drive_base;
    if (!drives_.count(d)) return false;
    current_ = d;
    return true;
}

// Changes the directory of the drive the path names and leaves the current drive alone.
bool FakePlatform::change_dir(const std::string& path) {
    tick();
    int d = -1;
    FakeNode* n = lookup(path, false, nullptr, &d);
    if (!n || !n->dir) return false;
    std::vector<std::string> parts;
    // Walked up from the node, so the directory is kept as the tree spells it and not as the
    // caller typed it.
    for (FakeNode* k = n; k->parent; k = k->parent) parts.insert(parts.begin(), k->name);
    drives_[d].cwd = parts;
    return true;
}

// Ends in a backslash only at a root; unique_name() relies on that when it joins a name.
std::string FakePlatform::current_dir() {
    std::string s(1, static_cast<char>('A' + current_));
    s += ":\\";
    const auto& cwd = drives_[current_].cwd;
    for (size_t i = 0; i < cwd.size(); ++i) s += (i ? "\\" : "") + cwd[i];
    return s;
}

bool FakePlatform::same_file(const std::string& a, const std::string& b) {
    tick();
    FakeNode* n = find(a);
    // Compares nodes, so two spellings of one file are the same, and two missing files are not.
    return n && n == find(b);
}

bool FakePlatform::delete_file(const std::string& path) {
    tick();
    FakeNode* n = find(path);
    if (!n || n->dir || n->undeletable || (n->attrib & ATTR_READONLY) || !n->parent) return false;
    // Only deletions that succeed are recorded, in their order and as the caller spelt the path.
    deleted.push_back(path);
    auto& kids = n->parent->children;
    // Erasing the entry destroys the node, so n must not be used after this.
    kids.erase(std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == n; }));
    return true;
}

bool FakePlatform::remove_dir(const std::string& path) {
    tick();
    FakeNode* n = find(path);
    if (!n || !n->dir || n->undeletable || !n->parent || !n->children.empty()) return false;
    removed.push_back(path);
    auto& kids = n->parent->children;
    kids.erase(std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == n; }));
    return true;
}

namespace {
// The host's contract: components separated by backslashes, none of them
// empty, "." or "..", nor holding a separator.
bool stays_beneath(const std::string& relative) {
    // An empty component is refused wherever it stands, so "", "A\\B" and "SUB\" all fail, as does
    // "SUB\..\A.TXT" for its second part.
    size_t i = 0;
    for (;;) {
        size_t j = relative.find('\\', i);
        std::string part = relative.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (part.empty() || part == "." || part == ".." || part.find_first_of("/:") != std::string::npos) return false;
        if (j == std::string::npos) return true;
        i = j + 1;
    }
}
}  // namespace

// Keeps two kinds of refusal apart: a removal in a test that allows none goes to
// unexpected_removals, and a path that strays in a test that allows them goes to refused. It ticks
// only when it refuses, as delete_file() and remove_dir() tick for a removal that goes ahead.
bool FakePlatform::removal_refused(const std::string& root, const std::string& relative) {
    if (extras_removable && stays_beneath(relative)) return false;
    tick();
    (extras_removable ? refused : unexpected_removals).push_back(root + relative);
    return true;
}

bool FakePlatform::same_bytes(const std::string& a, const std::string& b) {
    tick();
    FakeNode* x = find(a);
    FakeNode* y = find(b);
    return x && y && !x->dir && !y->dir && x->content == y->content;
}

// The node's address serves as the id, so it survives a rename and is 0 for a missing file. It is
// good only while the node lives.
uint64_t FakePlatform::file_id(const std::string& path) {
    tick();
    return reinterpret_cast<uintptr_t>(find(path));
}

// Foretells what a removal would come to and changes nothing in the tree. The count of verdicts
// goes up even for a refused path. Root and relative are joined with nothing between, so root must
// bring its own separator.
Removal FakePlatform::removal_verdict(const std::string& root, const std::string& relative, bool directory,
                                      const ListedFile& seen) {
    ++verdicts;
    if (removal_refused(root, relative)) return Removal::Failed;
    FakeNode* n = find(root + relative);
    // Whether a directory is empty by then rests on its entries' own verdicts.
    if (!n || n->dir != directory || n->undeletable || (!n->dir && (n->attrib & ATTR_READONLY))) return Removal::Failed;
    if (!n->dir && (n->size != seen.size || date_number(n->date) != seen.date || time_number(n->time) != seen.time))
        return Removal::Changed;
    // For a directory, seen.size is a number of entries: 3 children against 2 seen fail, while
    // fewer than seen pass.
    if (n->dir && static_cast<int64_t>(n->children.size()) > seen.size) return Removal::Failed;
    if (n->predates) return Removal::Predates;
    return Removal::Removed;
}

Removal FakePlatform::delete_file_beneath(const std::string& root, const std::string& relative,
                                          const ListedFile& seen) {
    if (removal_refused(root, relative)) return Removal::Failed;
    FakeNode* n = find(root + relative);
    // Looked at before predates, so a file that has changed since it was listed is told as changed
    // even if it is also too old to remove. Dates and times are compared in the numeric form the
    // listing uses.
    if (n && !n->dir &&
        (n->size != seen.size || date_number(n->date) != seen.date || time_number(n->time) != seen.time))
        return Removal::Changed;
    if (n && n->predates) return Removal::Predates;
    return delete_file(root + relative) ? Removal::Removed : Removal::Failed;
}

Removal FakePlatform::remove_dir_beneath(const std::string& root, const std::string& relative) {
    if (removal_refused(root, relative)) return Removal::Failed;
    FakeNode* n = find(root + relative);
    if (n && n->predates) return Removal::Predates;
    return remove_dir(root + relative) ? Removal::Removed : Removal::Failed;
}

// Tries AA.AAA to AA.AAZ in the current directory, 26 names, then gives up. The file is made at
// once, so the next call finds the name taken and goes on to the following one.
std::optional<std::string> FakePlatform::unique_name() {
    tick();
    std::string name = "AA.AAA";
    while (find(name)) {
        if (name[5] == 'Z') return std::nullopt;
        ++name[5];
    }
    add_file(current_dir() + (current_dir().back() == '\\' ? "" : "\\") + name);
    return name;
}

namespace {
// As the host refuses to write over them.
bool write_refused(const FakeNode* n) { return n && (n->dir || (n->attrib & ATTR_READONLY)); }
}  // namespace

std::optional<std::string> FakePlatform::reserve_replacement(const std::string& path) {
    tick();
    std::string name;
    FakeNode* parent = lookup(path, true, &name, nullptr);
    if (!parent || !parent->dir || write_refused(find(path))) return std::nullopt;
    // Beside the master file, in the directory its path leads to; a path
    // that does not end in the file's name is not one to write beside.
    if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0)
        return std::nullopt;
    // The caller's own spelling of the directory is kept: "D:\M.MST" gives "D:\", and the result
    // is "D:\AA.AAA".
    const std::string dir = path.substr(0, path.size() - name.size());
    std::string fresh = "AA.AAA";
    while (child_named(parent, fresh)) {
        if (fresh.back() == 'Z') return std::nullopt;
        ++fresh.back();
    }
    auto node = std::make_unique<FakeNode>();
    node->name = fresh;
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return dir + fresh;
}

// Puts the fresh file in the place of the one at path. Both must be in one directory, and a
// refusal leaves both files untouched.
bool FakePlatform::replace_file(const std::string& fresh, const std::string& path) {
    tick();
    // Sent before anything is looked up or renamed, so a handler that leaves by a throw finds both
    // files as they were.
    if (break_in_replace == BreakInReplace::Before) send_break();
    FakeNode* n = find(fresh);
    std::string name;
    FakeNode* parent = lookup(path, true, &name, nullptr);
    FakeNode* old = find(path);
    if (replace_fails || !n || n->dir || n->parent != parent || write_refused(old)) return false;
    // Armed for the next tick, not sent here, so the break comes at the first counted call after
    // the replacement is complete. A refused replacement never arms it.
    if (break_in_replace == BreakInReplace::After) break_at_call = calls + 1;
    if (!old) {
        n->name = name;
        return true;
    }
    // The old file's name and attributes; its place in the listing is the new file's.
    n->name = old->name;
    n->attrib = old->attrib;
    auto& kids = parent->children;
    // Found by its address, since both nodes bear the same name at this point.
    kids.erase(std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == old; }));
    return true;
}

void FakePlatform::copy_file(const std::string& from, const std::string& to) {
    // As the forms do: DOS through its interpreter, OS/2 directly.
    if (traits_.drive_base == 0) {
        run_command(dos_copy_command(from, to));
        return;
    }
    copy_direct(from, to);
}

void FakePlatform::copy_direct(const std::string& from, const std::string& to) {
    FakeNode* src = find(from);
    if (!src) return;
    std::string text = src->content;
    FakeNode* dst = find(to);
    std::string name;
    // Checked here because add_file() would make the missing directories, and a copy must not.
    if (!dst && !lookup(to, true, &name, nullptr)) return;  // no directory to copy into
    if (!dst) dst = &add_file(to);
    dst->content = text;
    dst->size = static_cast<int64_t>(text.size());
}

// Each command is recorded, but only COPY acts on the tree and writes to the screen.
void FakePlatform::run_command(const std::string& command) {
    tick();
    commands.push_back(command);
    if (command.rfind("COPY ", 0) == 0) {
        // Two operands, each quoted where it holds a blank.
        std::vector<std::string> ops;
        // For COPY "A B" C, the quote at 5 pairs with the one at 9 and gives A B; the scan goes on
        // at 10, skips the blank and takes C from 11 to the end. An operand whose closing quote is
        // missing runs to the end of the command.
        for (size_t i = 5; i < command.size();) {
            if (command[i] == ' ') {
                ++i;
                continue;
            }
            size_t end = command[i] == '"' ? command.find('"', i + 1) : command.find(' ', i);
            if (end == std::string::npos) end = command.size();
            ops.push_back(command[i] == '"' ? command.substr(i + 1, end - i - 1) : command.substr(i, end - i));
            i = end + (command[i] == '"' && end < command.size() ? 1 : 0);
        }
        if (ops.size() != 2) {
            screen.write("        0 file(s) copied\r\n");
            return;
        }
        copy_direct(ops[0], ops[1]);
        screen.write("        1 file(s) copied\r\n");
    }
}

std::unique_ptr<TextStream> FakePlatform::open_text(const std::string& path, OpenMode mode) {
    tick();
    FakeNode* n = find(path);
    if (mode == OpenMode::Read) {
        if (!n || n->dir || n->unreadable) return nullptr;
        // The reader gets the content as it is now; what is written to the file later does not
        // reach it.
        return std::make_unique<TextStream>(std::make_unique<MemoryChannel>(nullptr, n->content, -1), mode);
    }
    if (n && n->dir) return nullptr;
    if (!n) {
        std::string name;
        FakeNode* parent = lookup(path, true, &name, nullptr);
        if (!parent || !parent->dir) return nullptr;
        n = &add_file(path);
    }
    // Emptied at the open, so the old content is gone even when the first write fails.
    n->content.clear();
    return std::make_unique<TextStream>(std::make_unique<MemoryChannel>(&n->content, "", fail_writes_after), mode);
}

// The handler is kept only if the install succeeds, but the call count is noted either way, so a
// test can see how much the run did before it asked.
bool FakePlatform::install_break(BreakHandler handler) {
    if (install_succeeds) break_handler = handler;
    calls_at_install = calls;
    return install_succeeds;
}

void FakePlatform::ignore_break() {
    break_ignored = true;
    break_handler = BreakHandler();
}

void FakePlatform::read_key() {
    tick();
    ++keys_read;
    if (keys.empty()) return;
    // Taken off the queue before it runs: a key that sends a break may leave by a throw, and would
    // otherwise still be there for the next wait.
    auto key = std::move(keys.front());
    keys.pop_front();
    if (key) key();
}

void FakePlatform::send_break() {
    if (break_handler) break_handler(2);
}

// Calls count from 1, so a break_at_call of 5 fires in the fifth. The break goes before on_call;
// if its handler throws, on_call does not see that call.
void FakePlatform::tick() {
    if (++calls == break_at_call) send_break();
    if (on_call) on_call(calls);
}

void FakePlatform::set_color(int color) {
    tick();
    screen.set_attr(traits_.text_attr(screen.attr(), color));  // the form's own rule
}

void FakePlatform::clear_screen() {
    tick();
    if (traits_.clear_whole_screen)
        screen.clear_all();
    else
        screen.clear_window();
}

// The state belongs to the caller, so a test can look at what the run still holds after it has
// ended.
int run_travo(FakePlatform& p, RunState& rs, std::vector<std::string> args) {
    return travo_main(rs, p, std::move(args));
}

}  // namespace travo::test
