// Code page 1252 to Unicode, and to and from UTF-8.
#include "gdi/text/cp1252.h"

#include <iterator>

namespace win16::detail {

namespace {
// 0x80 to 0x9F, where code page 1252 puts typographic marks instead of Latin-1's controls.
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// Decodes the code point that starts at text[at] and says how many bytes it takes; -1, taking
// one byte, for a malformed, overlong or cut sequence.
long code_point_at(std::string_view text, size_t at, size_t& length) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xE  ? 3
             : (lead >> 3) == 0x1E ? 4
                                   : 0;
    if (length == 0 || text.size() - at < length) {
        length = 1;
        return -1;
    }
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    long code = lead & kLeadMask[length];
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            length = 1;
            return -1;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr long kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length]) {
        length = 1;
        return -1;
    }
    return code;
}

// The code page 1252 byte of a code point, or `substitute`.
char ansi_from_code_point(long code, char substitute) {
    if (code >= 0 && (code < 0x80 || (code >= 0xA0 && code <= 0xFF)))
        return static_cast<char>(code);
    for (size_t i = 0; i < std::size(kHigh); ++i)
        if (kHigh[i] != 0 && kHigh[i] == static_cast<char32_t>(code))
            return static_cast<char>(0x80 + i);
    return substitute;
}

}  // namespace

char32_t cp1252_to_unicode(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

std::string utf8_from_ansi(std::string_view text) {
    std::string utf8;
    for (unsigned char byte : text) {
        char32_t c = cp1252_to_unicode(byte);
        if (c == 0)
            continue;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string ansi_from_utf8(std::string_view text, char substitute) {
    std::string ansi;
    for (size_t at = 0, length = 0; at < text.size(); at += length)
        ansi += ansi_from_code_point(code_point_at(text, at, length), substitute);
    return ansi;
}

}  // namespace win16::detail
