/*
 * Decodes console text into code points and cuts or pads it by screen cells. next_char reads one
 * character at the caller's index and moves the index on; a byte that starts no valid sequence
 * comes back as its cp437_glyph and moves it by one, so decoding resumes at the very next byte.
 * fit_cells counts cells through next_char until the width or the text is used up.
 */
#include "platform/utf8_cells.h"

namespace travo {

namespace {
// Glyphs of the bytes 0x00 to 0x1F, then of 0x80 to 0xFF.
const char32_t kGlyphs[160] = {U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
                           U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
                           U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0'};
}  // namespace

char32_t cp437_glyph(unsigned char b) {
    if (b == 0x7f) return U'⌂';
    if (b >= 0x20 && b < 0x80) return b;
    // The table leaves out 0x20 to 0x7f, so high bytes move down by 0x60: 0x80 lands on index 32,
    // 'Ç'.
    return kGlyphs[b < 0x20 ? b : b - 0x60];
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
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

// i must be below s.size(); it moves by at least one, which lets a caller's loop end.
char32_t next_char(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    if (len == 1) {
        ++i;
        return b;
    }
    if (len == 0 || i + len > s.size()) {
        ++i;
        return cp437_glyph(b);
    }
    // Keeps the lead byte's payload bits: 0xc3 0xa9 gives 3, then 3 << 6 | 0x29 = 0xe9, 'é'.
    char32_t c = b & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xc0) != 0x80) {
            ++i;
            return cp437_glyph(b);
        }
        c = (c << 6) | (t & 0x3f);
    }
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past 0x10ffff: 0xc0 0x80 decodes to 0, below
    // the 0x80 a two-byte form must reach.
    if (c < kMin[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        ++i;
        return cp437_glyph(b);
    }
    i += len;
    return c;
}

std::string fit_cells(std::string_view text, size_t width) {
    size_t i = 0, cells = 0;
    while (i < text.size() && cells < width) {
        next_char(text, i);
        ++cells;
    }
    // i stands between characters, so the cut splits no sequence; cells never passes width, so the
    // subtraction below cannot wrap.
    std::string s(text.substr(0, i));
    s.append(width - cells, ' ');
    return s;
}

}  // namespace travo
