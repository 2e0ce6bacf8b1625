// The help file reader: good files of every shape read into their topics, bad ones are refused
// with the line and the reason.
#include "user/help/help_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using win16::detail::HelpFile;
using win16::detail::HelpFileError;
using win16::detail::HelpTopic;

namespace {

// Two tables drive the parser tests: texts that must read into given topics, and texts that must
// throw HelpFileError with a given piece in its message. Both are fed straight to HelpFile::parse,
// so no file is needed. A separate fixture writes real files into a temporary folder to test
// HelpFile::load, which adds the path to its errors and checks the file itself.
struct Expected {
    uint32_t number;
    std::string title;
    std::vector<std::string> paragraphs;
};

// The name is only for messages, through PrintTo; the topics must be listed in file order, because
// the test compares them by index.
struct GoodCase {
    const char* name;
    std::string text;
    std::vector<Expected> topics;
};

// Must stay above kGoodFiles, which copies it: variables in one file are initialized in order of
// definition, and a later one would still be empty.
const std::string kLongWord(1000, 'w');

// Some rows fix less obvious rules. A comment line inside a paragraph does not break it, so
// "text", ";" and "more" give "text more". A '#' starts a header only in the first column. In the
// last row 1000 characters pass with "\r\n" behind them, so the line end is not counted.
const GoodCase kGoodFiles[] = {
    {"one topic, lines joined into paragraphs",
     "#9000 Screen Saver Password\n"
     "The first line\n"
     "and the second.\n"
     "\n"
     "Another paragraph.\n",
     {{9000, "Screen Saver Password", {"The first line and the second.", "Another paragraph."}}}},
    {"several topics in file order",
     "#2 Two\nsecond\n#1 One\nfirst\n\n#4294967295 Last\nlast\n",
     {{2, "Two", {"second"}}, {1, "One", {"first"}}, {4294967295u, "Last", {"last"}}}},
    {"CRLF line ends, the last line without one",
     "#7 Seven\r\nline one\r\nline two\r\n\r\nnext",
     {{7, "Seven", {"line one line two", "next"}}}},
    {"comments and blank lines before and between, ignored",
     "; a comment\n\n   \n#1 A\n; inside\ntext\n;\nmore\n",
     {{1, "A", {"text more"}}}},
    {"blanks and tabs collapse, runs of blank lines make one break",
     "#0 \t Spaced \t Title \t\n  lead\t\ttabs   and  blanks  \n\n \t \n\nend  \n",
     {{0, "Spaced Title", {"lead tabs and blanks", "end"}}}},
    {"a topic with a title only",
     "#1 Empty\n\n#2 Full\ntext\n",
     {{1, "Empty", {}}, {2, "Full", {"text"}}}},
    {"code page 1252 letters kept as bytes; an indented '#' is text",
     "#5 Caf\xE9\n\x80 5 \xAB quoted \xBB\n  #1 is text\n",
     {{5, "Caf\xE9", {"\x80 5 \xAB quoted \xBB #1 is text"}}}},
    {"a line of exactly the longest length",
     "#1 Long\n" + kLongWord + "\r\n",
     {{1, "Long", {kLongWord}}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of
// GoodCase; otherwise a failure prints raw bytes.
void PrintTo(const GoodCase& c, std::ostream* out) {
    *out << c.name;
}

class GoodFileTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodFileTest, ReadsEveryTopic) {
    const GoodCase& good = GetParam();
    const HelpFile file = HelpFile::parse(good.text);
    // Must be an ASSERT, as the loop indexes the parsed topics by the expected count.
    ASSERT_EQ(file.topics().size(), good.topics.size());
    for (size_t i = 0; i < good.topics.size(); ++i) {
        const Expected& expected = good.topics[i];
        const HelpTopic& topic = file.topics()[i];
        EXPECT_EQ(topic.number, expected.number);
        EXPECT_EQ(topic.title, expected.title);
        EXPECT_EQ(topic.paragraphs, expected.paragraphs) << "topic " << expected.number;
        // find returns the address of the element in topics(), not of a copy, so its result is
        // usable only while the file lives.
        EXPECT_EQ(file.find(expected.number), &topic);
    }
}

// Test names may hold only letters, digits and underscores, so the index is used instead of the
// name. Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(HelpFile, GoodFileTest, ::testing::ValuesIn(kGoodFiles),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(HelpFileTest, FindsNothingForANumberItDoesNotHave) {
    const HelpFile file = HelpFile::parse("#9000 A\ntext\n#9001 B\n");
    EXPECT_EQ(file.find(9002), nullptr);
    EXPECT_EQ(file.find(0), nullptr);
    // 90000 begins with the digits of topic 9000, so a match by prefix would show here.
    EXPECT_EQ(file.find(90000), nullptr);
}

TEST(HelpFileTest, TextPutsABlankLineBetweenParagraphs) {
    const HelpFile file = HelpFile::parse("#1 A\none\ntwo\n\nthree\n\nfour\n");
    EXPECT_EQ(file.find(1)->text(), "one two\n\nthree\n\nfour");
    // The temporary file lives to the end of the full expression, long enough for text() to be
    // called through the pointer.
    EXPECT_EQ(HelpFile::parse("#1 A\n").find(1)->text(), "");
}

struct BadCase {
    const char* name;
    // A std::string can hold a zero byte, but a literal converted to one stops there. The "zero
    // byte" row therefore gives the length 7: five bytes of header line, the zero and a line end.
    std::string text;
    const char* message;  // a part of the error's message
};

std::string garbage() {
    std::string bytes;
    // 37 is odd, so 256 steps reach every byte value once and 512 reach each twice. The first byte
    // is 11, the 0x0B that the table expects to be reported.
    for (int i = 0; i < 512; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

std::string oversized() {
    std::string text = "#1 Big\n";
    // With its line end each line is 100 bytes, well under the limit of 1000, so only the total
    // size can be at fault.
    const std::string line(99, 'x');
    while (text.size() <= win16::detail::kMaxHelpFileSize) text += line + "\n";
    return text;
}

const BadCase kBadFiles[] = {
    {"empty", "", "no topic"},
    {"comments only", "; nothing\n\n", "no topic"},
    {"text first", "hello\n#1 A\n", "line 1: text before the first topic"},
    {"no number", "#\n", "line 1: a topic header needs a number"},
    {"a word for a number", "#abc Title\n", "line 1: a topic header needs a number"},
    {"a sign", "#-1 Title\n", "needs a number"},
    {"no title", "#1 A\n#12\n", "line 2: topic 12 has no title"},
    {"blanks for a title", "#12 \t \n", "topic 12 has no title"},
    {"number run into the title", "#12x Title\n", "line 1: a blank must follow the topic number"},
    {"number too large", "#4294967296 T\n", "larger than 4294967295"},
    {"very long number", "#" + std::string(40, '9') + " T\n", "larger than 4294967295"},
    {"duplicate", "#1 A\ntext\n\n#1 B\n", "line 4: topic 1 was already given on line 1"},
    {"title too long", "#1 " + std::string(101, 't') + "\n", "longer than 100"},
    {"control character", "#1 A\nx\x01y\n", "line 2: control character 0x01"},
    {"zero byte", std::string("#1 A\n\0\n", 7), "line 2: control character 0x00"},
    {"delete", "#1 A\n\x7F\n", "control character 0x7F"},
    {"lone carriage return", "#1 A\rtext\n", "line 1: a carriage return"},
    {"carriage returns of old Macs", "#1 A\r\r\n", "a carriage return"},
    {"undefined code page byte", "#1 A\n\x81\n", "line 2: byte 0x81 is not a character"},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF#1 A\n", "byte order mark"},
    {"huge line", "#1 A\n" + std::string(1001, 'x') + "\n", "line 2: longer than 1000"},
    {"huge line without an end", std::string(200000, 'y'), "line 1: longer than 1000"},
    {"huge file", oversized(), "larger than"},
    {"garbage", garbage(), "line 1: control character 0x0B"},
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class BadFileTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFileTest, IsRefusedWithTheReason) {
    const BadCase& bad = GetParam();
    // EXPECT_THROW would check only the type, and the message matters here. An exception of
    // another type is not caught and fails the test.
    try {
        HelpFile::parse(bad.text);
        ADD_FAILURE() << bad.name << ": read without an error";
    } catch (const HelpFileError& error) {
        EXPECT_THAT(error.what(), HasSubstr(bad.message)) << bad.name;
    }
}

INSTANTIATE_TEST_SUITE_P(HelpFile, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

class HelpFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvelle-help-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X's, so it needs the string's own
        // writable buffer. If it fails, the test body is skipped but TearDown still runs, with
        // m_folder empty.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(m_folder / name, std::ios::binary) << text;
        return m_folder / name;
    }
    std::filesystem::path m_folder;
};

TEST_F(HelpFileOnDisk, LoadsAGoodFile) {
    const HelpFile file = HelpFile::load(write("good.hlp", "#3 Three\r\nthree\r\n"));
    ASSERT_NE(file.find(3), nullptr);
    EXPECT_EQ(file.find(3)->paragraphs, std::vector<std::string>{"three"});
}

TEST_F(HelpFileOnDisk, ErrorsNameTheFile) {
    const std::filesystem::path bad = write("bad.hlp", "#1 A\n#1 B\n");
    // The cases fail at different stages: no such path, a path that is a folder, and a file that
    // opens but does not parse. All three must quote the path.
    const struct {
        std::filesystem::path path;
        const char* message;
    } cases[] = {
        {m_folder / "missing.hlp", "no such file"},
        {m_folder, "not a file"},
        {bad, "line 2: topic 1 was already given"},
    };
    for (const auto& c : cases) {
        try {
            HelpFile::load(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const HelpFileError& error) {
            EXPECT_THAT(error.what(), HasSubstr("\"" + c.path.string() + "\""));
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

TEST_F(HelpFileOnDisk, RefusesAFileLargerThanTheLimitWithoutReadingItAll) {
    std::filesystem::path path = m_folder / "big.hlp";
    {
        // The inner block closes the stream, so the header is written out before the file is
        // resized.
        std::ofstream out(path, std::ios::binary);
        out << "#1 A\n";
    }
    // A sparse file far beyond the limit.
    std::filesystem::resize_file(path, 64u << 20);
    EXPECT_THROW(
        {
            try {
                HelpFile::load(path);
            } catch (const HelpFileError& error) {
                // The bytes added by resizing are zeros, which the parser refuses as control
                // characters. Getting the size message instead shows that the limit is checked
                // first.
                EXPECT_THAT(error.what(), HasSubstr("larger than"));
                // Rethrown so that EXPECT_THROW still sees the exception and checks its type.
                throw;
            }
        },
        HelpFileError);
}

}  // namespace
