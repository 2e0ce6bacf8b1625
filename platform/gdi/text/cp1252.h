// The Windows ANSI character set (code page 1252): which Unicode character each byte stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win16::detail {

// The Unicode code point of a code page 1252 byte; 0 for the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D). Bytes below 0x80 and from 0xA0 up are their own
// code points, as in Latin-1.
char32_t cp1252_to_unicode(uint8_t byte);

// The code page 1252 byte of a Unicode code point; `missing` when the code page has none.
uint8_t cp1252_from_unicode(char32_t code, uint8_t missing);

// Code page 1252 text in UTF-8, as window systems take titles; undefined bytes are left out.
std::string utf8_from_cp1252(std::string_view text);

}  // namespace win16::detail
