// The Windows ANSI character set (code page 1252): which Unicode character each byte stands for,
// and the one conversion between the program's texts and UTF-8, the text of the world outside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win16::detail {

// The Unicode code point of a code page 1252 byte; 0 for the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D). Bytes below 0x80 and from 0xA0 up are their own
// code points, as in Latin-1.
char32_t cp1252_to_unicode(uint8_t byte);

// A code page 1252 text in UTF-8; the undefined bytes are left out.
std::string utf8_from_ansi(std::string_view text);

// UTF-8 text in code page 1252, one byte for each character. A character that the code page
// does not have, and every byte of a malformed or cut sequence, becomes `substitute`, so that
// nothing is dropped without a trace.
std::string ansi_from_utf8(std::string_view text, char substitute);

}  // namespace win16::detail
