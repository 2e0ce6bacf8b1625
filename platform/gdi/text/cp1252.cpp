// Code page 1252 to Unicode.
#include "gdi/text/cp1252.h"

namespace win16::detail {

namespace {
// 0x80 to 0x9F, where code page 1252 puts typographic marks instead of Latin-1's controls.
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};
}  // namespace

char32_t cp1252_to_unicode(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

uint8_t cp1252_from_unicode(char32_t code, uint8_t missing) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<uint8_t>(code);
    for (int high = 0; high < 32; ++high)
        if (kHigh[high] != 0 && kHigh[high] == code)
            return static_cast<uint8_t>(0x80 + high);
    return missing;
}

std::string utf8_from_cp1252(std::string_view text) {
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

}  // namespace win16::detail
