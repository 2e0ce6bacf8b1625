// Code page 1252 and UTF-8: the program's texts as the world outside reads them, and back.
#include "gdi/text/cp1252.h"

#include <gtest/gtest.h>

using namespace win16::detail;

namespace {

TEST(Cp1252Test, TextsBecomeUtf8) {
    struct Case {
        const char* ansi;
        const char* utf8;
    } cases[] = {
        {"Morvelle", "Morvelle"},
        {"Caf\xE9", "Caf\xC3\xA9"},                 // é, the same number in Latin-1
        {"\x80 5", "\xE2\x82\xAC 5"},               // the euro sign, where the page differs
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"a\x81" "b\x9D" "c", "abc"},               // bytes the page leaves out are dropped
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
        EXPECT_EQ(static_cast<unsigned char>(ansi_from_utf8(utf8)), byte) << byte;
    }
}

}  // namespace
