// A compare run on the platform double: drives C (start, root), D (master
// files) and E (a RAM disk by its label).
#pragma once

#include <cstring>
#include <string>

#include "base/master_format.h"
#include "frontends/dos/dos_traits.h"
#include "frontends/os2/os2_traits.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"

namespace travo::test {

inline uint16_t dos_date(int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); }
inline uint16_t dos_time(int h, int m, int s) { return static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2)); }

// Text with "\n" line ends as the master file holds it on disk.
inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string lf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

inline std::string entry(const std::string& name, long size, long date, long time, unsigned mode) {
    return entry_line(name, size, static_cast<int32_t>(date), static_cast<int32_t>(time), mode);
}
inline std::string dir_entry(const std::string& name) { return entry(name, 0, 10190, 120000, 0x10); }
inline std::string dots() { return dir_entry(".") + dir_entry(".."); }
inline std::string end_of(const std::string& dir) { return end_marker_line(dir); }

// A matcher of a form's own, told from the system's wildcards: a pattern
// matches only the name spelt exactly as it is.
inline bool exact_match(const char* name, const char* pattern) { return std::strcmp(name, pattern) == 0; }

// A form whose names keep their case, as travo's own, with a form line of
// its own.
inline const FormTraits& keeps_case() {
    static const FormTraits t = [] {
        FormTraits f = os2_traits();
        f.case_sensitive = true;
        f.match = exact_match;
        f.master_form = "test";
        return f;
    }();
    return t;
}

struct CompareRun {
    FakePlatform p;
    RunState rs;
    explicit CompareRun(const FormTraits& t = dos_traits()) : p(t) {
        p.add_drive('D');
        p.add_drive('E', std::string("RAMKO"));
    }
    void master(const std::string& text, const std::string& path = "D:\\M.MST") { p.add_file(path, crlf(text)); }
    int run(std::vector<std::string> args) { return run_travo(p, rs, std::move(args)); }
    // The report, read before the run deleted it or after.
    std::string report(const std::string& path = "C:\\OUT.TXT") { return lf(p.content(path)); }
    // The report from its first level line on.
    std::string body(const std::string& path = "C:\\OUT.TXT") {
        std::string r = report(path);
        size_t at = r.find("\nChecking ");
        if (at == std::string::npos) at = r.find("\nComparing ");
        return at == std::string::npos ? r : r.substr(at + 1);
    }
    std::string status_line() { return slot_text(p, 6, 11, 42); }
};

}  // namespace travo::test
