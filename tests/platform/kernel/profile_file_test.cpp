// Reading and editing profile text: what a lookup finds, and the exact bytes an edit leaves.
#include "kernel/profile_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using win16::detail::ProfileFile;

namespace {

// Checks the parser and editor of profile text in memory, without files. Tables of cases feed
// parameterized tests: read cases look up one value, edit cases apply one change and compare the
// whole text, and reject cases expect a refusal that leaves the text alone. Edited text is also
// parsed again, so the writing side is checked against the reading side. Plain tests cover lists
// of keys and sections and a run of edits on one object.
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    // Empty optional means the key is not seen; an empty string means it is there with an empty
    // value.
    std::optional<std::string> expected;
};

// Runs through a to z again and again, so a lost or shifted piece would show, as it would not with
// one repeated letter.
std::string long_value(size_t size) {
    std::string value;
    for (size_t i = 0; i < size; ++i) value += static_cast<char>('a' + i % 26);
    return value;
}

// Must stay above kReadCases, which uses it: objects in one source file are initialized in the
// order they are defined.
const std::string kLong = long_value(200000);

// The first section of a name and the first key in it count, and later copies go unseen. In the
// eight-bit case C9 matches E9 and DE matches FE as upper and lower case letters, while the bytes
// of the value come back unchanged. Its literals are split because a hex escape would swallow the
// C that follows. The last case gives its length of 10 so that the zero byte does not end the
// text.
const ReadCase kReadCases[] = {
    {"CaseIgnored", "[Desktop]\nWallPaper=tiles\n", "dESKTOP", "wallpaper", "tiles"},
    {"BlanksAndTabsIgnored", " \t[ Sec ]\t\n \tKey \t= \t va lue \t\n", "Sec", "Key", "va lue"},
    {"LookupNamesTrimmed", "[Sec]\nKey=v\n", " Sec\t", "\tKey ", "v"},
    {"DoubleQuotesRemoved", "[s]\nk= \"  a b  \" \n", "s", "k", "  a b  "},
    {"SingleQuotesRemoved", "[s]\nk='x'\n", "s", "k", "x"},
    {"OnlyOnePairRemoved", "[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\""},
    {"MismatchedQuotesKept", "[s]\nk=\"x'\n", "s", "k", "\"x'"},
    {"LoneQuoteKept", "[s]\nk=\"\n", "s", "k", "\""},
    {"EmptyQuotes", "[s]\nk=\"\"\n", "s", "k", ""},
    {"EmptyValue", "[s]\nk=\n", "s", "k", ""},
    {"FirstDuplicateSectionCounts", "[s]\na=1\n[S]\na=2\nb=3\n", "s", "a", "1"},
    {"LaterDuplicateSectionUnseen", "[s]\na=1\n[S]\na=2\nb=3\n", "s", "b", std::nullopt},
    {"FirstDuplicateKeyCounts", "[s]\na=1\nA=2\n", "s", "a", "1"},
    {"CommentLineIsNoKey", "[s]\n;a=1\n \t;a=2\na=3\n", "s", "a", "3"},
    {"CommentOnlyKey", "[s]\n;a=1\n", "s", "a", std::nullopt},
    {"MarksInsideValueAreData", "[s]\nk=a;b=c[d] ;e\n", "s", "k", "a;b=c[d] ;e"},
    {"CrlfEnds", "[s]\r\nk=v\r\nz=1\r\n", "s", "k", "v"},
    {"CrEnds", "[s]\rk=v\rz=1\r", "s", "k", "v"},
    {"MixedEnds", "[t]\r\n[s]\rk=v\nz=1\r\n", "s", "z", "1"},
    {"NoFinalLineEnd", "[s]\nk=v", "s", "k", "v"},
    {"VeryLongLine", "[s]\nk=" + kLong + "\n", "s", "k", kLong},
    {"EightBitNames",
     "[S\xC9"
     "CU]\nk\xDE=\xE9\xFF\x80\n",
     "s\xE9"
     "cu",
     "k\xFE", "\xE9\xFF\x80"},
    {"KeysBeforeAnySectionUnseen", "k=1\n[s]\n", "s", "k", std::nullopt},
    {"KeyOfNextSectionUnseen", "[a]\n[b]\nk=1\n", "a", "k", std::nullopt},
    {"HeaderWithoutBracket", "[s\nk=1\n", "s", "k", "1"},
    {"TextAfterHeaderIgnored", "[s] ; note\nk=1\n", "s", "k", "1"},
    {"EmptySectionName", "[]\nk=1\n", "", "k", "1"},
    {"LineWithoutEqualsIsNoKey", "[s]\nnoise\n", "s", "noise", std::nullopt},
    {"EmptyKeyNameIsNoKey", "[s]\n=v\n", "s", "", std::nullopt},
    {"MissingSection", "[s]\nk=1\n", "t", "k", std::nullopt},
    {"ZeroBytesAreData", std::string("[s]\nk=a\0b\n", 10), "s", "k", std::string("a\0b", 3)},
};

class ProfileFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileFileRead, FindsValue) {
    const ReadCase& c = GetParam();
    // Lookups return views, so the parsed object is kept by name until the checks are done.
    const ProfileFile file(c.text);
    const std::optional<std::string_view> found = file.value(c.section, c.key);
    // Has to stop the test on a mismatch, because the comparison below reads the expected value
    // whenever something was found.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
        EXPECT_EQ(std::string(*found), *c.expected);
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return info.param.name; });

// Copies the views into strings so that they can be compared with a plain list of expected names.
std::vector<std::string> strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// Of the lines under [s], b and A remain: c is commented out, a repeats A, noise has no '=' and
// "=5" has no name. The later [S] adds neither its key nor a second section name.
TEST(ProfileFileList, KeysOfFirstSectionOnceEachInFirstSpelling) {
    const ProfileFile file("[s]\nb=1\n;c=2\nA=3\na=4\nnoise\n=5\n[t]\nd=5\n[S]\ne=6\n");
    const auto keys = file.keys("S");
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(strings(*keys), (std::vector<std::string>{"b", "A"}));
    EXPECT_FALSE(file.keys("missing").has_value());
    EXPECT_EQ(file.keys("t").value().size(), 1u);
    EXPECT_EQ(strings(file.sections()), (std::vector<std::string>{"s", "t"}));
}

// Callers can tell the two apart: an empty list for a section that exists, no list at all for one
// that does not.
TEST(ProfileFileList, SectionWithoutKeysIsEmptyNotMissing) {
    const ProfileFile file("[s]\n; nothing\n[t]\n");
    ASSERT_TRUE(file.keys("s").has_value());
    EXPECT_TRUE(file.keys("s")->empty());
}

// Setting uses section, key and value; removing a key ignores the value, and removing a section
// ignores the key too, so those fields are null in the table.
enum class Op { kSet, kRemoveKey, kRemoveSection };

struct EditCase {
    const char* name;
    std::string before;
    Op op;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// A changed line keeps its indent, key spelling, spaces after '=' and line end, but loses blanks
// after the old value. A new key goes after the section's last key, or right after the header if
// it has none. New lines follow the ends the file already uses, and CRLF where it has none: "[a]"
// becomes "[a]", CRLF, "k=v", CRLF. Setting changes the first duplicate; removing a key takes
// every copy in the first section, and removing a section takes every copy of it.
const EditCase kEditCases[] = {
    {"ChangeKeepsLineSpellingAndEnds", "[S]\r\n; c\r\n  Key = old  \r\nz=1\r\n", Op::kSet, "s",
     "KEY", "new", "[S]\r\n; c\r\n  Key = new\r\nz=1\r\n"},
    {"ChangeQuotedValue", "[s]\nk=\"a b\"\n", Op::kSet, "s", "k", "c", "[s]\nk=c\n"},
    {"ChangeToEmpty", "[s]\nk=v\n", Op::kSet, "s", "k", "", "[s]\nk=\n"},
    {"ChangeEmptyValue", "[s]\nk=\nz=1\n", Op::kSet, "s", "k", "v", "[s]\nk=v\nz=1\n"},
    {"ChangeOnlyFirstDuplicate", "[s]\nk=1\nk=2\n", Op::kSet, "s", "k", "3", "[s]\nk=3\nk=2\n"},
    {"AddAfterLastKeyBeforeTrailingLines", "[a]\nx=1\n; note\n\n[b]\ny=2\n", Op::kSet, "A", "k",
     "v", "[a]\nx=1\nk=v\n; note\n\n[b]\ny=2\n"},
    {"AddToSectionWithoutKeys", "[a]\n; c\n[b]\n", Op::kSet, "a", "k", "v", "[a]\nk=v\n; c\n[b]\n"},
    {"AddAfterUnterminatedLastLine", "[a]\nx=1", Op::kSet, "a", "k", "v", "[a]\nx=1\nk=v\n"},
    {"AddToUnterminatedHeader", "[a]", Op::kSet, "a", "k", "v", "[a]\r\nk=v\r\n"},
    {"AddInCrFile", "[a]\rx=1\r", Op::kSet, "a", "k", "v", "[a]\rx=1\rk=v\r"},
    // Windows appends a new section straight after the last line, with no blank line.
    {"NewSectionWithoutBlankLine", "[a]\nx=1\n", Op::kSet, "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
    {"NewSectionReusesFinalBlankLine", "[a]\nx=1\n\n", Op::kSet, "b", "k", "v",
     "[a]\nx=1\n\n[b]\nk=v\n"},
    {"NewSectionAfterComment", "; only a comment", Op::kSet, "b", "k", "v",
     "; only a comment\r\n[b]\r\nk=v\r\n"},
    {"NewSectionInUnterminatedCrlfFile", "[a]\r\nx=1", Op::kSet, "b", "k", "v",
     "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
    {"NewFileUsesCrlf", "", Op::kSet, " b ", " k ", "v", "[b]\r\nk=v\r\n"},
    {"LineAddedToLfFileEndsInLf", "; c\n", Op::kSet, "b", "k", "v", "; c\n[b]\nk=v\n"},
    {"NamesWrittenTrimmed", "[a]\n", Op::kSet, "a", "\tk ", " v ", "[a]\nk= v \n"},
    // In files that mix CR and LF ends, a new line must not end in CR just before an LF: the
    // two would read as one CRLF and a line would vanish.
    {"NewLineEndDoesNotJoinNextLf", "[a]\rx=1\n\nz", Op::kSet, "a", "k", "v",
     "[a]\rx=1\nk=v\r\n\nz"},
    {"NewSectionAfterCrEndedLine", "a=1\nb\r", Op::kSet, "s", "k", "v", "a=1\nb\r[s]\nk=v\n"},
    {"RemoveKeyAllLinesOfFirstSectionOnly", "[a]\nk=1\nx=2\n K =3\n[b]\nk=4\n[a]\nk=5\n",
     Op::kRemoveKey, "A", "k", nullptr, "[a]\nx=2\n[b]\nk=4\n[a]\nk=5\n"},
    {"RemoveUnterminatedLastKey", "[a]\nx=1\nk=2", Op::kRemoveKey, "a", "k", nullptr, "[a]\nx=1\n"},
    {"RemoveMissingKey", "[a]\nx=1\n", Op::kRemoveKey, "a", "k", nullptr, "[a]\nx=1\n"},
    {"RemoveKeyOfMissingSection", "[a]\nk=1\n", Op::kRemoveKey, "b", "k", nullptr, "[a]\nk=1\n"},
    {"RemoveSectionEveryCopy", "; top\r\n[a]\r\nk=1\r\n; in a\r\n[b]\r\nx=2\r\n[A]\r\ny=3",
     Op::kRemoveSection, "a", nullptr, nullptr, "; top\r\n[b]\r\nx=2\r\n"},
    {"RemoveMissingSection", "[a]\nk=1\n", Op::kRemoveSection, "b", nullptr, nullptr, "[a]\nk=1\n"},
};

class ProfileFileEdit : public testing::TestWithParam<EditCase> {};

// Applies one operation, compares the full text, then parses the result anew and asks for the same
// key or section.
TEST_P(ProfileFileEdit, LeavesExactText) {
    const EditCase& c = GetParam();
    ProfileFile file(c.before);
    switch (c.op) {
        case Op::kSet:
            ASSERT_TRUE(file.set(c.section, c.key, c.value));
            break;
        case Op::kRemoveKey:
            file.remove_key(c.section, c.key);
            break;
        case Op::kRemoveSection:
            file.remove_section(c.section);
            break;
    }
    EXPECT_EQ(file.text(), c.after);
    // The edited text reads as it should, not only looks as it should.
    const ProfileFile reread(file.text());
    if (c.op == Op::kSet) {
        // The value is expected as a parser gives it, not as it was passed: " v " is written with
        // its blanks but reads back as "v". Parsing it alone in a small text yields that form.
        EXPECT_EQ(reread.value(c.section, c.key).value_or("<missing>"),
                  ProfileFile("[s]\nk=" + std::string(c.value)).value("s", "k").value());
    } else if (c.op == Op::kRemoveKey) {
        EXPECT_FALSE(reread.value(c.section, c.key).has_value());
    } else {
        // No list at all means that no copy of the section is left, since a second copy would now
        // be found as the first.
        EXPECT_FALSE(reread.keys(c.section).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileEdit, testing::ValuesIn(kEditCases),
                         [](const auto& info) { return info.param.name; });

struct RejectCase {
    const char* section;
    const char* key;
    const char* value;
};

class ProfileFileReject : public testing::TestWithParam<RejectCase> {};

// Each case would come back as something else. A ']' ends the header early, so "a]b" would read as
// section a; '=' would cut the key "k=x" to k; a key that starts with ';' or '[' after its blanks
// would turn into a comment or a header; a CR or LF would split the line; and a key that is empty
// or blank is no key.
TEST_P(ProfileFileReject, RefusesWhatWouldNotReadBack) {
    const RejectCase& c = GetParam();
    const std::string before = "[s]\nk=1\n";
    ProfileFile file(before);
    EXPECT_FALSE(file.set(c.section, c.key, c.value));
    // A refusal must come before any change, so the text is compared whole.
    EXPECT_EQ(file.text(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileReject,
                         testing::Values(RejectCase{"a]b", "k", "v"}, RejectCase{"a\nb", "k", "v"},
                                         RejectCase{"a\rb", "k", "v"}, RejectCase{"s", "", "v"},
                                         RejectCase{"s", " \t", "v"}, RejectCase{"s", "k=x", "v"},
                                         RejectCase{"s", ";k", "v"}, RejectCase{"s", " [k", "v"},
                                         RejectCase{"s", "k\n", "v"}, RejectCase{"s", "k", "a\nb"},
                                         RejectCase{"s", "k", "a\r"}));

// Runs several edits on one object, so each must find its place in text that earlier ones have
// moved.
TEST(ProfileFileEditSequence, EveryUntouchedByteSurvivesManyEdits) {
    // A file in the shape people keep by hand, with odd spacing, comments and CRLF ends.
    const std::string original =
        "; control panel settings\r\n"
        "[windows]\r\n"
        "  Spooler = yes \r\n"
        "\r\n"
        "[Screen Saver.Melt]\r\n"
        "; the saver's own keys\r\n"
        "Speed=3\r\n"
        "[boot]\r\n"
        "shell=progman.exe\r\n";
    ProfileFile file(original);
    // The new line goes after Speed, the section's last key, and pushes [boot] further down; the
    // next edits have to work with the shifted positions.
    ASSERT_TRUE(file.set("screen saver.melt", "Password", "secret"));
    ASSERT_TRUE(file.set("Screen Saver.Melt", "speed", "9"));
    ASSERT_TRUE(file.set("New", "A", "1"));
    file.remove_key("screen saver.melt", "password");
    // The name matches New in another case, and the section goes with its header, so nothing
    // remains at the end of the text.
    file.remove_section("new");
    // What was added has been removed again, so the one lasting difference is Speed, now 9 instead
    // of 3.
    EXPECT_EQ(file.text(),
              "; control panel settings\r\n"
              "[windows]\r\n"
              "  Spooler = yes \r\n"
              "\r\n"
              "[Screen Saver.Melt]\r\n"
              "; the saver's own keys\r\n"
              "Speed=9\r\n"
              "[boot]\r\n"
              "shell=progman.exe\r\n");
}

}  // namespace
