/*
 * Turns console bytes into characters and characters into terminal cells. next_char() decodes,
 * shown_char() replaces what a cell cannot show, and cell_width() measures the result; fit_cells()
 * takes each character through them in that order. The last two rest on library_width(), which
 * asks the C library under a UTF-8 locale and turns to the range tables here when no such locale
 * can be had.
 */
#include "platform/utf8_cells.h"

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <cstring>
#include <iterator>

namespace travo {

namespace {
// Glyphs of the bytes 0x00 to 0x1F, then of 0x80 to 0xFF.
const char32_t kGlyphs[160] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',     U'►', U'◄',
    U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼', U'Ç', U'ü',     U'é', U'â',
    U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å', U'É', U'æ', U'Æ', U'ô',     U'ö', U'ò',
    U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',     U'ª', U'º',
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',     U'╕', U'╣',
    U'║', U'╗', U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔',     U'╩', U'╦',
    U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█',     U'▄', U'▌',
    U'▐', U'▀', U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ',     U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0'};

// The character type of the environment when it is UTF-8, else C.UTF-8; a
// locale object of its own, so that nothing else in the process changes.
locale_t utf8_ctype() {
    // Built at the first call and kept from then on. A null result is kept too, so a failed search
    // is not repeated for each character.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t{});
        if (l && std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") == 0) return l;
        if (l) freelocale(l);
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if ((l = newlocale(LC_CTYPE_MASK, name, locale_t{}))) return l;
        return locale_t{};
    }();
    return loc;
}

struct Range {
    char32_t first, last;
};
// Used only when no UTF-8 locale was found. Both ends of a range belong to it.
constexpr Range kWide[] = {{0x1100, 0x115f},   {0x2e80, 0x303e},   {0x3041, 0x33ff},  {0x3400, 0x4dbf},
                           {0x4e00, 0x9fff},   {0xa000, 0xa4cf},   {0xac00, 0xd7a3},  {0xf900, 0xfaff},
                           {0xfe30, 0xfe4f},   {0xff00, 0xff60},   {0xffe0, 0xffe6},  {0x1f300, 0x1f64f},
                           {0x1f900, 0x1f9ff}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd}};
constexpr Range kZero[] = {{0x0300, 0x036f}, {0x200b, 0x200f}, {0x20d0, 0x20ff}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}};

bool in(const Range* begin, const Range* end, char32_t c) {
    for (const Range* r = begin; r != end; ++r)
        if (c >= r->first && c <= r->last) return true;
    return false;
}

// -1 for a character that cannot be printed.
int library_width(char32_t c) {
    if (c >= 0x20 && c < 0x7f) return 1;
    if (locale_t loc = utf8_ctype()) {
        // wcwidth() takes no locale argument, so the calling thread's locale is switched for this
        // one call and put back before returning.
        locale_t old = uselocale(loc);
        int w = wcwidth(static_cast<wchar_t>(c));
        uselocale(old);
        return w;
    }
    // Printable ASCII has returned already, so what is refused below 0xa0 is the control
    // characters, 0x7f included.
    if (c < 0xa0 || c > 0x10ffff) return -1;
    if (in(std::begin(kZero), std::end(kZero), c)) return 0;
    return in(std::begin(kWide), std::end(kWide), c) ? 2 : 1;
}
}  // namespace

char32_t cp437_glyph(unsigned char b) {
    if (b == 0x7f) return U'⌂';
    if (b >= 0x20 && b < 0x80) return b;
    // The table has no entries for 0x20 to 0x7F, which are 0x60 bytes, so the upper half moves
    // down by that much: 0x80 becomes index 32, right after the 32 control glyphs.
    return kGlyphs[b < 0x20 ? b : b - 0x60];
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9, for example, becomes 0xc3 (0xc0 with the upper bits, 3) and 0xa9 (0x80 with the
        // lower six, 0x29).
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

size_t utf8_sequence_length(std::string_view s, size_t i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 110 means two bytes, 1110 three, 11110 four. ASCII and
    // continuation bytes get 0, as does a sequence that the end of s cuts short. The caller must
    // pass an i inside s.
    size_t len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The shift leaves the lead byte's own bits of the character: a mask of 0x1f for two bytes,
    // 0x0f for three, 0x07 for four.
    char32_t c = b & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xc0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3f);
    }
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length and catches forms longer than needed: 0xc0 0x80 decodes to 0,
    // which is below 0x80.
    if (c < kMin[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return len;
}

// Moves i on by at least one byte whatever the input, so a loop over a string comes to its end.
char32_t next_char(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    size_t len = utf8_sequence_length(s, i);
    if (len == 0) {
        // Only this byte is given up, and decoding starts afresh at the next one: 0xe9 followed by
        // "a" gives the glyph U+0398 and then "a".
        ++i;
        return cp437_glyph(b);
    }
    char32_t c = b & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    i += len;
    return c;
}

char32_t shown_char(char32_t ch) {
    if (ch < 0x20 || ch == 0x7f) return cp437_glyph(static_cast<unsigned char>(ch));
    return library_width(ch) < 0 ? U'\ufffd' : ch;
}

int cell_width(char32_t shown) {
    int w = library_width(shown);
    // An unprintable character still counts as one cell, matching the single U+FFFD that
    // shown_char() puts in its place.
    return w < 0 ? 1 : w > 2 ? 2 : w;
}

std::string fit_cells(std::string_view text, size_t width) {
    size_t i = 0, cells = 0;
    // The loop does not stop when the cells are full: combining marks of width 0 after the last
    // character are still taken in.
    while (i < text.size()) {
        size_t at = i;
        char32_t ch = next_char(text, i);
        size_t w = static_cast<size_t>(cell_width(shown_char(ch)));
        // With width 3 and two wide characters, the first takes 2 cells and the second would make
        // 4, so i goes back to its start and one blank fills the rest.
        if (cells + w > width) {
            i = at;
            break;
        }
        cells += w;
    }
    std::string s(text.substr(0, i));
    s.append(width - cells, ' ');
    return s;
}

}  // namespace travo
