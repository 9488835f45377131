/*
 * Recognises the start of a master file and writes the text lines of its entries and end markers.
 * begins_as_master isolates the first token and leaves the verdict to is_master_header.
 * end_marker_line and end_marker_dir share the same two marker strings, so a directory written by
 * one can be read back by the other.
 */
#include "base/master_format.h"

#include "base/text_format.h"


namespace travo {

bool is_master_header(std::string_view token) {
    return token.size() <= kHeaderLimit &&
           (token.find("!NOTREE") != std::string_view::npos || token.find("!SUBTREE") != std::string_view::npos);
}

bool begins_as_master(std::string_view head) {
    // As a reader takes its first token: white space skipped, the text ended
    // by a Ctrl-Z.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    head = head.substr(0, head.find('\x1a'));
    size_t from = 0;
    while (from < head.size() && space(head[from])) ++from;
    size_t to = from;
    while (to < head.size() && !space(head[to])) ++to;
    return to > from && is_master_header(head.substr(from, to - from));
}

std::string entry_line(const std::string& name, int64_t size, int32_t date, int32_t time, unsigned attrib) {
    std::string line;
    append_entry_line(line, name, size, date, time, attrib);
    return line;
}

void append_entry_line(std::string& line, const std::string& name, int64_t size, int32_t date, int32_t time,
                       unsigned attrib) {
    // Two-digit fields of the date and time read as one six-digit number.
    size_t start = line.size();
    line += name;
    // The width counts from start because line may already hold earlier entries. A name longer
    // than 12 characters is not cut; it pushes the later columns right.
    if (line.size() - start < 12) line.append(12 - (line.size() - start), ' ');
    line += ' ';
    append_number(line, size, 8, ' ');
    line += ' ';
    append_number(line, date, 6, '0');
    line += ' ';
    append_number(line, time, 6, '0');
    line += ' ';
    static const char kHex[] = "0123456789ABCDEF";
    char hex[8];
    size_t n = 0;
    // Digits are gathered lowest first and copied out in reverse: 0x5 gives 5, then the padding 0,
    // and reads "05". The body runs once even for 0, which becomes "00".
    do {
        hex[n++] = kHex[attrib & 0xf];
        attrib >>= 4;
    } while (attrib);
    if (n < 2) hex[n++] = '0';
    while (n) line += hex[--n];
    line += '\n';
}

namespace {
// The comment an end marker carries around the directory it ends.
constexpr std::string_view kMarkerOpen = "// End of ", kMarkerClose = " Marker";
}  // namespace

std::string end_marker_line(const std::string& dir) {
    return std::string(kEndMarker) + "        0 000000 000000 00 " + std::string(kMarkerOpen) + dir +
           std::string(kMarkerClose) + "\n";
}

std::string end_marker_dir(std::string_view rest) {
    // Taking the last closing text keeps a directory whole when its own name contains " Marker".
    const size_t start = rest.find(kMarkerOpen), end = rest.rfind(kMarkerClose);
    // An empty directory between the two texts gives the same empty result as a line without them.
    if (start == std::string_view::npos || end == std::string_view::npos || end <= start + kMarkerOpen.size())
        return {};
    return std::string(rest.substr(start + kMarkerOpen.size(), end - start - kMarkerOpen.size()));
}

}  // namespace travo
