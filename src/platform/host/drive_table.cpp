#include "platform/host/drive_table.h"

#include <string_view>

#include "platform/ascii.h"

namespace travo::host {

namespace {
void add_ram_label(Drive& d, const DirProbe& probe) {
    // A label the user gave wins, and the file system is then not probed.
    if (!d.label && probe.on_ram_fs(d.root)) d.label = kRamDiskLabel;
}
}  // namespace

std::optional<DriveTable> parse_drive_table(const char* text, const DirProbe& probe, std::string& error) {
    DriveTable table;
    if (!text) {
        table[2] = Drive{"/", std::nullopt};
        if (auto shm = probe.canonical_dir("/dev/shm"); shm && probe.on_ram_fs(*shm)) {
            table['R' - 'A'] = Drive{*shm, std::nullopt};
            add_ram_label(*table['R' - 'A'], probe);
        }
        return table;
    }
    auto fail = [&](const std::string& why) {
        error = "TRAVO_DRIVES: " + why;
        return std::nullopt;
    };
    std::string_view rest(text);
    bool any = false;
    while (!rest.empty() || !any) {
        size_t semi = rest.find(';');
        std::string_view entry = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        if (entry.empty()) {
            if (rest.empty() && !any) return fail("no drive given");
            continue;
        }
        if (entry.size() < 2 || entry[1] != '=')
            return fail("entry \"" + std::string(entry) + "\" is not of the form L=DIRECTORY");
        char letter = entry[0];
        letter = upper_char(letter);
        if (letter < 'A' || letter > 'Z') return fail("bad drive letter \"" + std::string(1, entry[0]) + "\"");
        std::string_view dir = entry.substr(2);
        std::optional<std::string> label;
        if (size_t bar = dir.find('|'); bar != std::string_view::npos) {
            label = std::string(dir.substr(bar + 1));
            dir = dir.substr(0, bar);
        }
        if (dir.empty()) return fail(std::string("drive ") + letter + " has no directory");
        if (dir[0] != '/')
            return fail(std::string("drive ") + letter + ": directory \"" + std::string(dir) + "\" is not absolute");
        if (table[letter - 'A']) return fail(std::string("drive ") + letter + " is given twice");
        auto canon = probe.canonical_dir(std::string(dir));
        if (!canon)
            return fail(std::string("drive ") + letter + ": \"" + std::string(dir) + "\" " +
                        probe.dir_fault(std::string(dir)));
        Drive d{*canon, label};
        add_ram_label(d, probe);
        table[letter - 'A'] = std::move(d);
        any = true;
    }
    return table;
}

int drive_holding(const DriveTable& table, const std::string& path) {
    int best = -1;
    size_t best_len = 0;
    for (int d = 0; d < 26; ++d) {
        if (!table[d]) continue;
        const std::string& root = table[d]->root;
        bool inside =
            root == "/" || path == root ||
            (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
        if (inside && (best < 0 || root.size() > best_len)) {
            best = d;
            best_len = root.size();
        }
    }
    return best;
}

std::string drive_table_text(const DriveTable& table) {
    std::string text;
    for (int d = 0; d < 26; ++d) {
        if (!table[d]) continue;
        if (!text.empty()) text += ';';
        text += static_cast<char>('A' + d);
        text += '=';
        text += table[d]->root;
    }
    return text;
}

}  // namespace travo::host
