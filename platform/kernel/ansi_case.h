// Letter case in the Windows ANSI character set (code page 1252), shared by lstrcmpi, the
// profile files, whose section and key names match the way lstrcmpi compares, and the names of
// window classes and registered messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win16::detail {

// The lower-case form of a byte; bytes that are not upper-case letters are their own.
constexpr uint8_t ansi_lower(uint8_t c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c + ('a' - 'A'));
    // The accented capitals, but 0xD7 is the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<uint8_t>(c + 0x20);
    switch (c) {
        case 0x8A:  // S with caron
        case 0x8C:  // OE
        case 0x8E:  // Z with caron
            return static_cast<uint8_t>(c + 0x10);
        case 0x9F:  // Y with diaeresis
            return 0xFF;
        default:
            return c;
    }
}

// The lower-case form of a text, byte by byte: the key under which names that match without
// regard to case (window classes, registered messages) are kept.
inline std::string ansi_lower_text(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(ansi_lower(static_cast<uint8_t>(c)));
    return lower;
}

// Compares as lstrcmpi does: <0, 0 or >0 by the lower-case forms of the bytes.
constexpr int ansi_compare_nocase(std::string_view a, std::string_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const int ca = ansi_lower(static_cast<uint8_t>(a[i]));
        const int cb = ansi_lower(static_cast<uint8_t>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

constexpr bool ansi_equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ansi_compare_nocase(a, b) == 0;
}

}  // namespace win16::detail
