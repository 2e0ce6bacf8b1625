// Code page 1252 and UTF-8: the program's texts as the world outside reads them, and back.
#include "gdi/text/cp1252.h"

#include <gtest/gtest.h>

using namespace win16::detail;

namespace {

constexpr char kSubstitute = 0x1A;  // ASCII's substitute character, as the displays use it

TEST(Cp1252Test, TextsBecomeUtf8) {
    struct Case {
        const char* ansi;
        const char* utf8;
    } cases[] = {
        {"Morvelle", "Morvelle"},
        {"Caf\xE9", "Caf\xC3\xA9"},    // é, the same number in Latin-1
        {"\x80 5", "\xE2\x82\xAC 5"},  // the euro sign, where the page differs
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"a\x81"
         "b\x9D"
         "c",
         "abc"},  // bytes the page leaves out are dropped
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_from_ansi(c.ansi), c.utf8) << c.ansi;
}

TEST(Cp1252Test, EveryCharacterComesBackFromItsUtf8) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::string utf8 = utf8_from_ansi(one);
        if (cp1252_to_unicode(static_cast<uint8_t>(byte)) == 0) {
            EXPECT_TRUE(utf8.empty()) << byte;
            continue;
        }
        EXPECT_EQ(ansi_from_utf8(utf8, kSubstitute), one) << byte;
    }
}

// Every character becomes one byte: itself in code page 1252, or the substitute, which the
// displays choose so that an edit control refuses it with a beep.
TEST(Cp1252Test, Utf8BecomesOneByteForEachCharacter) {
    struct TextCase {
        const char* text;
        const char* ansi;
    } cases[] = {
        {"a", "a"},
        {"~", "~"},
        {"\xC3\xA9", "\xE9"},          // é, the same number in Latin-1
        {"\xC2\xA0", "\xA0"},          // no-break space
        {"\xE2\x82\xAC", "\x80"},      // the euro sign, where code page 1252 differs from Latin-1
        {"\xC5\x93", "\x9C"},          // œ
        {"\xC5\xB8", "\x9F"},          // Ÿ
        {"\xE2\x80\x94", "\x97"},      // em dash
        {"\xC2\x81", "\x1A"},          // a control the page leaves out
        {"\xE6\x97\xA5", "\x1A"},      // 日: not in the page
        {"\xC5\x82", "\x1A"},          // ł, a Latin letter of another page
        {"\xF0\x9F\x98\x80", "\x1A"},  // an emoji, four bytes
        {"ab", "ab"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},  // été committed at once
        {"e\xCC\x81", "e\x1A"},              // e and a combining accent: the accent has no place
        {"", ""},
        {"\xC3", "\x1A"},          // cut short
        {"\xC0\xA1", "\x1A\x1A"},  // an overlong '!', each byte refused
        {"\xA9z", "\x1Az"},        // a lone continuation byte
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ansi_from_utf8(c.text, kSubstitute), c.ansi) << c.text;
}

}  // namespace
