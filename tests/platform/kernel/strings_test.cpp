// lstrlen, lstrcmpi and wsprintf with the Windows 3.1 rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "win16.h"

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(Lstrlen, CountsBytesAndNullIsZero) {
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen("ab\xE9\xFF"), 4);
}

TEST(Lstrcmpi, FoldsAnsiLettersAndOrdersByByte) {
    struct Case {
        const char* a;
        const char* b;
        int expected;  // the sign
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"Screen Saver", "sCREEN sAVER", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"[", "{", -1},  // not letters: no folding
        {"@", "`", -1},
        {"\xC0\xC9\xDE", "\xE0\xE9\xFE", 0},  // accented capitals
        {"\xD7", "\xF7", -1},                 // multiplication and division signs stay apart
        {"\xDF", "\xFF", -1},                 // sharp s has no capital
        {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", 0},
        {"\x9A", "\x8A", 0},
        {"\xE9", "z", 1},  // bytes compare unsigned
        {"\xC0", "\xE1", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(lstrcmpi(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(lstrcmpi(nullptr, ""), 0);
    EXPECT_LT(lstrcmpi(nullptr, "a"), 0);
}

TEST(AnsiUpper, RaisesAnsiLettersInPlaceAndLeavesTheRest) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"secret Word 7", "SECRET WORD 7"},
        {"", ""},
        {"`{|}~@[", "`{|}~@["},                    // neighbours of the letters stay
        {"\xE0\xE9\xFE\xF7", "\xC0\xC9\xDE\xF7"},  // accented; the division sign stays
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},  // s and z with caron, oe, y diaeresis
        {"\xDF\xB5\xAA\xBA", "\xDF\xB5\xAA\xBA"},  // no capitals of their own
        {"\xC0\x8A", "\xC0\x8A"},                  // capitals stay capitals
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(AnsiUpper(text.data()), text.data());
        EXPECT_EQ(text, c.expected) << c.text;
    }
    EXPECT_EQ(AnsiUpper(nullptr), nullptr);
}

struct FormatCase {
    const char* format;
    int argument;
    const char* expected;
};

TEST(Wsprintf, WordAndIntArguments) {
    const FormatCase cases[] = {
        {"%u", static_cast<WORD>(65535), "65535"},
        {"%u", static_cast<WORD>(0), "0"},
        {"%u", 0x12345, "9029"},  // only the low 16 bits count
        {"%u", -1, "65535"},
        {"%d", 0xFFFF, "-1"},
        {"%d", 0x8000, "-32768"},
        {"%i", -7, "-7"},
        {"%d", 32767, "32767"},
        {"%x", 0xBEEF, "beef"},
        {"%X", 0xBEEF, "BEEF"},
        {"%x", -1, "ffff"},
        {"%5d|", 42, "   42|"},
        {"%-5d|", 42, "42   |"},
        {"%05d", -42, "-0042"},
        {"%04X", 0xA, "000A"},
        {"%.3u", 7, "007"},
        {"%c", 'A', "A"},
        {"%3c|", 'A', "  A|"},
        {"100%%", 0, "100%"},
        {"%q", 0, "q"},
        {"end%", 0, "end"},
        {"a%-u", 1, "a1"},
    };
    for (const FormatCase& c : cases) {
        char buffer[64];
        const int count = wsprintf(buffer, c.format, c.argument);
        EXPECT_STREQ(buffer, c.expected) << c.format;
        EXPECT_EQ(count, static_cast<int>(std::strlen(c.expected))) << c.format;
    }
}

TEST(Wsprintf, LongArgumentsAre32Bit) {
    char buffer[64];
    wsprintf(buffer, "%lu %ld %lx %lX", DWORD{4000000000u}, LONG{-100000}, DWORD{0xDEADBEEF},
             DWORD{0xCAFE});
    EXPECT_STREQ(buffer, "4000000000 -100000 deadbeef CAFE");
    wsprintf(buffer, "%ld|%8ld|%-8lu|", LONG{INT32_MIN}, LONG{-1}, DWORD{65536});
    EXPECT_STREQ(buffer, "-2147483648|      -1|65536   |");
}

TEST(Wsprintf, Strings) {
    char buffer[64];
    EXPECT_EQ(wsprintf(buffer, "[%s]", "abc"), 5);
    EXPECT_STREQ(buffer, "[abc]");
    wsprintf(buffer, "[%.2s][%5s][%-5s][%.9s]", "abc", "abc", "abc", "abc");
    EXPECT_STREQ(buffer, "[ab][  abc][abc  ][abc]");
    wsprintf(buffer, "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(buffer, "(null)");
    // Several arguments, each taken as its own type.
    wsprintf(buffer, "%s=%u,%d,%c,%lu", "key", 1, -1, 'z', DWORD{70000});
    EXPECT_STREQ(buffer, "key=1,-1,z,70000");
}

TEST(Wsprintf, OutputStopsAt1024BytesWithTheZero) {
    const std::string long_text(3000, 'x');
    std::string buffer(4096, '#');
    EXPECT_EQ(wsprintf(buffer.data(), "%s%s", long_text.c_str(), "tail"), 1023);
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer[1024], '#');
    EXPECT_EQ(wsprintf(buffer.data(), "%99999999999999999999d", 5), 1023);
    EXPECT_EQ(buffer[1022], ' ');
    EXPECT_EQ(buffer[1024], '#');
}

}  // namespace
