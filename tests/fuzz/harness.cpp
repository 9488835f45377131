#include "fuzz/harness.h"

#include <vector>

#include "frontends/dos/dos_traits.h"
#include "frontends/os2/os2_traits.h"
#include "run/entry.h"
#include "support/compare_fixture.h"
#include "tree/patterns.h"

namespace travo::fuzz {

using test::FakePlatform;

namespace {
void fixed_tree(FakePlatform& p) {
    p.add_drive('D');
    p.add_drive('E', std::string("RAMKO"));
    p.add_file("C:\\T\\A.TXT", "a");
    p.add_file("C:\\T\\B C.TXT", "bc");
    p.add_file("C:\\T\\SUB\\C.TXT", "c");
    p.add_file("C:\\T\\SUB\\DEEP\\D.TXT", "d");
    p.add_dir("C:\\T\\EMPTY");
    p.add_file("D:\\M.MST",
               test::crlf("!SUBTREE!\n" + test::dots() + test::entry("A.TXT", 1, 10190, 120000, 0x20) +
                          test::dir_entry("SUB") + test::dots() + test::entry("C.TXT", 1, 10190, 120000, 0x20) +
                          test::end_of("C:\\T\\SUB\\") + test::end_of("C:\\T\\")));
}

}  // namespace
}  // namespace travo::fuzz

namespace travo::test {
// The path names the file `name` (the working files lie in a drive's root).
bool equal_tail(const std::string& path, const std::string& name) {
    return !name.empty() && path.size() == name.size() + 3 && path.compare(3, std::string::npos, name) == 0;
}
}  // namespace travo::test

namespace travo::fuzz {
namespace {
// The working files, not what the user named: an output file given as a
// path without a drive lands on the fast drive, which is current.
std::string working_file_left(FakePlatform& p, const RunState& rs) {
    for (const std::string* name : {&rs.held.temp_master_name, &rs.held.temp_output_name})
        if (!name->empty() && p.find("E:\\" + *name)) return "a working file was left: " + *name;
    return std::string();
}

size_t tree_entries(const test::FakeNode& n) {
    size_t count = 0;
    for (auto& c : n.children) count += 1 + tree_entries(*c);
    return count;
}

// Whether a report holds a Mismatched, Missing or Extra record of an entry
// that counts: with W, "." and ".." never count as changes and still write
// their file records.
bool change_records(const std::string& report, bool quiet_dots) {
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        std::string_view line(report.data() + at, end - at);
        at = end + 1;
        if (line.rfind("Mismatched ", 0) != 0 && line.rfind("Missing ", 0) != 0 && line.rfind("Extra ", 0) != 0)
            continue;
        std::string_view name = line.substr(line.rfind('\\') + 1);
        if (!quiet_dots || (name != "." && name != "..")) return true;
    }
    return false;
}

// What every run must leave behind, whatever it was given.
std::string after_run(FakePlatform& p, RunState& rs, int status, size_t entries_before) {
    if (status < 0 || status > 4) return "exit status " + std::to_string(status);
    if (std::string left = working_file_left(p, rs); !left.empty()) return left;
    if (test::FakeNode* t = p.find("C:\\T"); t && tree_entries(*t) != entries_before) {
        if (status == 1) return "a failed run removed entries";
        if (!rs.held.master.whole) return "entries removed on a master file that ended early";
    }
    if ((status == 0 || status == 2) &&
        rs.counts.items != rs.counts.matches + rs.counts.miscompares + rs.counts.missing + rs.counts.extras)
        return "counters do not add up";
    if (status == 0 || status == 2) {
        // Read from the report, not from the counters the run decided by.
        bool records = change_records(test::lf(p.content("C:\\OUT.TXT")), rs.asked.options & OPT_NO_DOTS);
        if (status == 0 && records) return "status 0 over a report that records changes";
        if (status == 2 && !records) return "status 2 over a report that records no change";
    }
    if (p.screen.cursor_row() != 23 && p.text_at(15, 5, 1) == "╔" && p.commands.empty())
        return "the screen was not restored";
    return std::string();
}

int run(FakePlatform& p, RunState& rs, std::vector<std::string> args) { return travo_main(rs, p, std::move(args)); }
}  // namespace

std::string check_master_file(const uint8_t* data, size_t size) {
    static const char* const kOptions[] = {"/SDTAWRB", "/SDTARB", "/SDAEVRB", "/TRB"};
    const char* options = kOptions[size ? data[0] % 4 : 0];
    const FormTraits& form = (size && (data[0] & 4)) ? os2_traits() : dos_traits();
    FakePlatform p(form);
    fixed_tree(p);
    p.find("D:\\M.MST")->content.assign(reinterpret_cast<const char*>(data), size);
    size_t before = tree_entries(*p.find("C:\\T"));
    RunState rs;
    int status = run(p, rs, {options, "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
    if (status == 3 || status == 4) return "a compare ended as a create";
    return after_run(p, rs, status, before);
}

std::string check_command_line(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (size_t i = 0; i < size && args.size() < 16; ++i) {
        if (data[i] == '\n') {
            args.push_back(arg);
            arg.clear();
        } else if (data[i] != 0 && arg.size() < 400) {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);
    const FormTraits& form = (size && (data[size - 1] & 1)) ? os2_traits() : dos_traits();
    FakePlatform p(form);
    fixed_tree(p);
    RunState rs;
    int status = run(p, rs, args);
    // A create may write its master file into the tree, and a compare may
    // remove extras of a whole master file: count only what was removed.
    // A failed create deletes the new master file it was writing.
    bool removed = !p.removed.empty();
    for (const std::string& path : p.deleted)
        removed |= !test::equal_tail(path, rs.held.temp_master_name) &&
                   !test::equal_tail(path, rs.held.temp_output_name) && path != rs.held.new_master_path;
    if (removed) {
        if (status == 1) return "a failed run removed entries";
        if (!rs.held.master.whole) return "entries removed on a master file that ended early";
    }
    if (std::string left = working_file_left(p, rs); !left.empty()) return left;
    if (status < 0 || status > 4) return "exit status " + std::to_string(status);
    return std::string();
}

namespace {
// The rules of the matcher, written as a definition over the two texts.
bool reference_match(std::string_view name, std::string_view pattern) {
    if (name.empty() && pattern.empty()) return true;
    if (!name.empty() && !pattern.empty() && name[0] == pattern[0])
        return reference_match(name.substr(1), pattern.substr(1));
    if (pattern.empty()) return false;
    if (pattern[0] == '?') return !name.empty() && reference_match(name.substr(1), pattern.substr(1));
    if (pattern[0] == '*') {
        std::string_view rest = pattern.substr(1);
        if (rest.empty()) return true;  // the rest of the name, also an empty rest
        size_t k = name.find(rest[0]);  // the first occurrence, looked for literally
        return k != std::string_view::npos && reference_match(name.substr(k), rest);
    }
    return false;
}
}  // namespace

std::string check_wildcard(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t nul = text.find('\0');
    std::string name = text.substr(0, nul);
    std::string pattern = nul == std::string::npos ? std::string() : text.substr(nul + 1);
    pattern = pattern.substr(0, pattern.find('\0'));
    int got = wildcard_match(name.c_str(), pattern.c_str());
    int want = reference_match(name, pattern) ? 1 : 0;
    if (got != want) return "wildcard_match(\"" + name + "\", \"" + pattern + "\") gave " + std::to_string(got);
    return std::string();
}

}  // namespace travo::fuzz
