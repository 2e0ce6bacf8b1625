// The stored form of the password: MaskChar's allowed set, the two passes of ScramblePassword
// worked by hand, the properties every encoding has, the matching rule, and a stored value that
// reads back from control.ini exactly as it was written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "password/password.h"
#include "settings/settings.h"
#include "support/headless_run.h"

using morvelle::testing::HeadlessRun;

namespace {

// The hand-worked examples below are for this end key.
static_assert(kPasswordEndKey == 'M');

std::string Encoded(std::string text) {
    EncodePassword(text.data());
    return text;
}

std::string Scrambled(std::string text) {
    ScramblePassword(text.data());
    return text;
}

// The refused values, listed as ranges the way the format describes them.
bool Allowed(unsigned value) {
    if (value <= 0x20 || value == 0x3D || value == 0x5B || value == 0x5D)
        return false;
    if (value >= 0x7F && value <= 0x90)
        return false;
    if (value >= 0x93 && value <= 0x9F)
        return false;
    return value <= 0xFF;
}

struct MaskCase {
    BYTE ch;
    UINT operand;
    BYTE expected;
    WORD applied;
};

TEST(MaskCharTest, AppliesTheXorOnlyWhenTheResultIsAllowed) {
    const MaskCase cases[] = {
        {'A', 0x01, 0x40, 1},  {'A', 0xD0, 0x91, 1},  {'A', 0x7C, 'A', 0},  // "="
        {'A', 0x1A, 'A', 0},                                                // "["
        {'A', 0x1C, 'A', 0},                                                // "]"
        {'A', 0x61, 'A', 0},                                                // the space
        {'A', 0xD2, 'A', 0},                                                // 0x93
        {'A', 0x101, 0x40, 1},  // only the low byte of the operand counts
        {'A', 0x00, 'A', 1},    // an XOR with 0 is applied and changes nothing
        {'A', 0x41, 'A', 0},    // the zero byte
        {'A', 0x3E, 'A', 0},   {'A', 0xD3, 0x92, 1},  {'A', 0xE1, 0xA0, 1},
        {0x80, 0x7F, 0xFF, 1}, {0x21, 0x01, 0x21, 0},
    };
    for (const MaskCase& c : cases) {
        BYTE ch = c.ch;
        EXPECT_EQ(MaskChar(&ch, c.operand), c.applied)
            << std::hex << int(c.ch) << " ^ " << c.operand;
        EXPECT_EQ(ch, c.expected) << std::hex << int(c.ch) << " ^ " << c.operand;
    }
}

TEST(MaskCharTest, AllowsExactly189Values) {
    int allowed = 0;
    for (unsigned value = 0; value < 256; ++value) {
        BYTE ch = 0;
        const WORD applied = MaskChar(&ch, value);
        EXPECT_EQ(applied != 0, Allowed(value)) << std::hex << value;
        allowed += applied;
    }
    EXPECT_EQ(allowed, 189);
}

struct ScrambleCase {
    const char* text;
    const char* expected;
    const char* why;
};

// Worked by hand, step by step, from the two passes.
TEST(ScramblePasswordTest, HandWorkedExamples) {
    const ScrambleCase cases[] = {
        {"", "", "no pass at all"},
        // 'A' ^ 1 = '@'; '@' ^ 'M' = 0x0D is refused.
        {"A", "@", "one pass of two steps: the length, then the end key"},
        // '1' ^ 1 = '0'; '0' ^ 'M' = '}'.
        {"1", "}", "the end key step applied"},
        // Pass 1: '1'^2='3', ^'M'='~'; '2'^2='0', ^1='1', ^'~'='O'. Pass 2 from the end:
        // 'O'^2='M', ^'M'=0 refused; '~'^2='|', ^0='|', ^'M' (just written)='1'.
        {"12", "1M", "pass 2 mixes in the byte it has just written"},
        // Pass 1: 'A'^2='C', ^'M' refused; 'B'^2='@', ^1='A', ^'C'=0x02 refused.
        // Pass 2: 'A'^2='C', ^'M' refused; 'C'^2='A', ^0='A', ^'C' refused.
        {"AB", "AC", "refused steps leave the byte for the next step"},
        // Every step refused: the byte stays as it was, though it is not in the allowed set.
        {"\x10", "\x10", "nothing applied"},
    };
    for (const ScrambleCase& c : cases) EXPECT_EQ(Scrambled(c.text), c.expected) << c.why;
}

// Passwords of every length the fields take, with letters, digits, signs and accented letters.
std::vector<std::string> SamplePasswords() {
    std::vector<std::string> samples;
    const std::string alphabet = "aZ09 !\"'=[]~\xE9\xC9\xFF\x80\x91";
    uint32_t state = 12345;
    for (int length = 1; length <= kPasswordMaxLength; ++length) {
        for (int round = 0; round < 200; ++round) {
            std::string text;
            for (int i = 0; i < length; ++i) {
                state = state * 1103515245u + 12345u;
                text += alphabet[(state >> 16) % alphabet.size()];
            }
            samples.push_back(text);
        }
    }
    return samples;
}

TEST(EncodePasswordTest, KeepsTheLengthAndChangesBytesOnlyIntoTheAllowedSet) {
    for (const std::string& typed : SamplePasswords()) {
        std::string upper = typed;
        AnsiUpper(upper.data());
        const std::string encoded = Encoded(typed);
        ASSERT_EQ(encoded.size(), typed.size()) << typed;
        for (size_t i = 0; i < encoded.size(); ++i) {
            const auto byte = static_cast<unsigned char>(encoded[i]);
            // A byte that any step changed is allowed; one that none changed is as typed.
            EXPECT_TRUE(Allowed(byte) || encoded[i] == upper[i]) << typed << " at " << i;
        }
    }
}

TEST(EncodePasswordTest, LetterCaseDoesNotMatterAndTheResultIsTheScrambledUpperCase) {
    EXPECT_EQ(Encoded("secret"), Encoded("SECRET"));
    EXPECT_EQ(Encoded("sEcReT"), Encoded("SeCrEt"));
    EXPECT_EQ(Encoded("\xE9t\xE9"), Encoded("\xC9T\xC9")) << "accented letters too";
    EXPECT_EQ(Encoded("12"), "1M");
    EXPECT_EQ(Encoded("a"), "@");
    EXPECT_NE(Encoded("secret"), Encoded("secreu"));
}

TEST(EncodePasswordTest, TheEmptyTextStaysEmptyAndNoOtherEncodesToIt) {
    EXPECT_EQ(Encoded(""), "");
    for (const std::string& typed : SamplePasswords()) ASSERT_FALSE(Encoded(typed).empty());
}

TEST(PasswordMatchesTest, ComparesEncodedTextsWithoutRegardToCase) {
    EXPECT_TRUE(PasswordMatches("1M", "1M"));
    EXPECT_TRUE(PasswordMatches("ab\xE9", "AB\xC9")) << "encoded texts may hold lower case";
    EXPECT_TRUE(PasswordMatches("", ""));
    EXPECT_FALSE(PasswordMatches("", "1M"));
    EXPECT_FALSE(PasswordMatches("1M", ""));
    EXPECT_FALSE(PasswordMatches("1M", "1M "));
    EXPECT_TRUE(PasswordMatches(Encoded("Secret").c_str(), Encoded("sECRET").c_str()));
}

// --- Storing -----------------------------------------------------------------------------------

// Strings, options and control.ini of a run of their own.
struct StoreRun {
    StoreRun() {
        saverInstance = run.platform().modules().add_instance(*programDefinition.resources);
        LoadSaverStrings();
    }
    std::string ReadBack() {
        char stored[kPasswordBufferSize];
        GetPrivateProfileString(sharedSection, passwordKey, "", stored, kPasswordBufferSize,
                                iniFileName);
        return stored;
    }
    HeadlessRun run;
};

// The first password of up to three characters from `alphabet` whose encoding has `wanted`.
template <typename Predicate>
std::string FindPassword(const std::string& alphabet, Predicate wanted) {
    for (size_t length = 1; length <= 3; ++length) {
        std::vector<size_t> digits(length, 0);
        for (;;) {
            std::string typed;
            for (size_t d : digits) typed += alphabet[d];
            if (wanted(Encoded(typed)))
                return typed;
            size_t i = 0;
            while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
            if (i == length)
                break;
        }
    }
    return {};
}

TEST(StorePasswordTest, ValuesThatTheReaderWouldStripReadBackExactly) {
    const std::string alphabet =
        "abcdefghijklmnopqrstuvwxyz0123456789!\"#$%&'()*+,-./:;<>?@\\^_`{|}~";
    std::vector<std::string> typed_passwords;
    for (char quote : {'"', '\''}) {
        const std::string typed = FindPassword(alphabet, [quote](const std::string& e) {
            return e.size() >= 2 && e.front() == quote && e.back() == quote;
        });
        ASSERT_FALSE(typed.empty()) << "no password encodes to a value in " << quote << " quotes";
        typed_passwords.push_back(typed);
    }
    // And plain ones beside them, which need no quotes.
    typed_passwords.push_back("12");
    typed_passwords.push_back("Secret password 20ch");
    for (const std::string& typed : typed_passwords) {
        StoreRun s;
        const std::string encoded = Encoded(typed);
        StorePassword(encoded.c_str());
        EXPECT_EQ(s.ReadBack(), encoded) << "typed " << typed;
    }
}

TEST(StorePasswordTest, BlanksAtTheEndsAndAFullLengthQuotedValueSurvive) {
    // The encoding never makes a blank, but a value with one must come back as it went.
    for (const char* value :
         {" lead", "trail ", "\ttab", "\"twenty characters!\"", "'q'", "\"", "'", "\"'"}) {
        StoreRun s;
        StorePassword(value);
        EXPECT_EQ(s.ReadBack(), value);
    }
}

TEST(StorePasswordTest, PlainValuesAreStoredAsTheyAre) {
    StoreRun s;
    StorePassword("1M");
    EXPECT_NE(s.run.read_control_ini().find("Password=1M\r\n"), std::string::npos)
        << s.run.read_control_ini();
    StorePassword("");
    EXPECT_NE(s.run.read_control_ini().find("Password=\r\n"), std::string::npos)
        << s.run.read_control_ini();
}

}  // namespace
